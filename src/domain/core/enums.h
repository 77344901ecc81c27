/*
 * Defines the states and kinds that the domain types share, and gives each enum a table of its
 * names through an EnumNames specialisation. Names are matched to enumerators by position alone,
 * and nothing here compares the two lists. Adding, removing or moving an enumerator therefore
 * needs the same change in its VELU_ENUM_NAMES line.
 */
#pragma once

#include "core/utils/enum_names.h"

// Stored by position: the order of these four is fixed.
enum class SyncStatus {
    disconnected,
    connected,
    readyToPull,
    pulling,
    readyToPush,
    pushing,
    error,
    finished,
    stopped,
    firstSyncFinished,
    firstSyncRequired,
};

enum class SyncItemStatus { created, updated, deleted, synced, onDemand };

enum class PageType { page, group, externalLink, draft };

enum class WritingMarathonMode { freeStyle, challenge, survival };

// Neither stored nor sent.
enum class WritingItemType { notebook, story, page };
enum class ErrorType { common, network, auth };
// auto is a C++ keyword, hence the trailing underscore; the name table spells it without.
enum class SyncType { auto_ };
enum class AuthenticationStatus { unknown, authenticated, unauthenticated };
enum class FormType { create, edit };
enum class ContentSnapshotType { page };

// #E turns the enum's name into text, and std::to_array sizes the table from the arguments, so
// PageType's four names give an array of four.
#define VELU_ENUM_NAMES(E, ...)                                                                    \
    template <>                                                                                    \
    struct EnumNames<E> {                                                                          \
        static constexpr std::string_view type = #E;                                               \
        static constexpr auto values = std::to_array<std::string_view>({__VA_ARGS__});             \
    };

// For example, pulling has the value 3, and "pulling" is the entry at index 3.
VELU_ENUM_NAMES(SyncStatus, "disconnected", "connected", "readyToPull", "pulling", "readyToPush", "pushing",
                "error", "finished", "stopped", "firstSyncFinished", "firstSyncRequired")
VELU_ENUM_NAMES(SyncItemStatus, "created", "updated", "deleted", "synced", "onDemand")
VELU_ENUM_NAMES(PageType, "page", "group", "externalLink", "draft")
VELU_ENUM_NAMES(WritingMarathonMode, "freeStyle", "challenge", "survival")
VELU_ENUM_NAMES(WritingItemType, "notebook", "story", "page")
VELU_ENUM_NAMES(ErrorType, "common", "network", "auth")
VELU_ENUM_NAMES(SyncType, "auto")
VELU_ENUM_NAMES(AuthenticationStatus, "unknown", "authenticated", "unauthenticated")
VELU_ENUM_NAMES(FormType, "create", "edit")
VELU_ENUM_NAMES(ContentSnapshotType, "page")

#undef VELU_ENUM_NAMES
