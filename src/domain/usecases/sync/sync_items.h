#pragma once

#include "domain/entities/sync_records.h"
#include "core/utils/text_merge.h"
#include "domain/entities/writing_item.h"

#include <optional>
#include <type_traits>
#include <utility>

// What the synchronisation engine needs to know of notebooks, stories and pages
// beyond their shared fields (id, syncStatus).
namespace sync_items {

template <class T>
T withSyncStatus(T item, SyncItemStatus status)
{
    item.syncStatus = status;
    return item;
}

// The status an item of the first synchronisation is stored with: a page's content
// is downloaded when it is opened, every other item is complete.
inline SyncItemStatus firstSyncStatus(const Notebook &) { return SyncItemStatus::synced; }
inline SyncItemStatus firstSyncStatus(const Story &) { return SyncItemStatus::synced; }
inline SyncItemStatus firstSyncStatus(const Page &page)
{
    return page.type == PageType::page ? SyncItemStatus::onDemand : SyncItemStatus::synced;
}

// What the acknowledgement of a push needs to know of each item it sent: enough to tell
// whether the stored item is still the one that was pushed, without keeping the item.
// Every local write sets the update time; the edited fields (through a 64-bit digest)
// and both statuses count as well, so that two writes within one clock tick are still
// told apart.
struct PushedState {
    std::optional<DateTime> updated;
    SyncItemStatus syncStatus = SyncItemStatus::created;
    int status = 0;
    quint64 digest = 0;

    bool operator==(const PushedState &) const = default;
};

// FNV-1a over the fields, each text preceded by its length so that moving text from
// one field to the next changes the digest.
class FieldDigest {
public:
    FieldDigest &add(qint64 value)
    {
        for (int i = 0; i < 8; ++i) {
            h_ ^= quint64(value >> (8 * i)) & 0xFFu;
            h_ *= prime;
        }
        return *this;
    }
    FieldDigest &add(QStringView text)
    {
        add(qint64(text.size()));
        for (QChar c : text) {
            h_ ^= c.unicode();
            h_ *= prime;
        }
        return *this;
    }
    FieldDigest &add(const QString &text) { return add(QStringView(text)); }
    FieldDigest &add(const std::optional<QString> &text) { return text ? add(qint64(1)).add(*text) : add(qint64(0)); }
    quint64 value() const { return h_; }

private:
    static constexpr quint64 prime = 1099511628211ull;
    quint64 h_ = 14695981039346656037ull;
};

inline PushedState pushedState(const Notebook &n)
{
    return {n.updated, n.syncStatus, n.status, FieldDigest().add(n.title).add(n.emojiIcon).add(n.style).value()};
}

inline PushedState pushedState(const Story &s)
{
    const QString notebookId = s.notebook ? s.notebook->id : QString();
    return {s.updated, s.syncStatus, s.status,
            FieldDigest().add(s.title).add(s.emojiIcon).add(qint64(s.order)).add(notebookId).value()};
}

inline PushedState pushedState(const Page &p)
{
    const QString storyId = p.story ? p.story->id : QString();
    const QString parentId = p.parent ? p.parent->id : QString();
    return {p.updated, p.syncStatus, p.status,
            FieldDigest().add(p.title).add(p.content).add(qint64(p.order)).add(qint64(p.type)).add(storyId).add(parentId).value()};
}

// Whether the stored item is still the one that was pushed: no local write has
// touched it since.
template <class T>
bool unchangedSince(const T &stored, const PushedState &pushed)
{
    return pushedState(stored) == pushed;
}

// An item as exchanged with the server: for a page, its title and text become the base
// of later merges, and no push of this machine is waiting to be seen in a pull.
template <class T>
T exchanged(T item)
{
    if constexpr (std::is_same_v<T, Page>) {
        item.syncedTitle = item.title.trimmed();
        item.syncedContent = item.content;
        item.pushBaseTitle.reset();
        item.pushBaseContent.reset();
        item.pushBaseAt = 0;
    }
    return item;
}

// The push base of a page whose push the server acknowledged at server time `at`
// (`acknowledged` is written with the acknowledgement, `stored` is the page before it,
// `pushed` what the server took): the text last exchanged before this push, when the push
// changed it. An older push base goes: a pull came between the two pushes (each push
// follows a pull), and a machine that pushed over the older push without seeing it did so
// before that pull. A page the server did not have before has none: no other machine can
// have pushed over it.
inline void keepPushBase(Page &acknowledged, const Page &stored, const Page &pushed, qint64 at)
{
    acknowledged.pushBaseTitle.reset();
    acknowledged.pushBaseContent.reset();
    acknowledged.pushBaseAt = 0;
    if (stored.syncedTitle && stored.syncedContent &&
        (pushed.title.trimmed() != *stored.syncedTitle || pushed.content != *stored.syncedContent)) {
        acknowledged.pushBaseTitle = stored.syncedTitle;
        acknowledged.pushBaseContent = stored.syncedContent;
        acknowledged.pushBaseAt = at;
    }
}

// Whether the pulled page was pushed by another machine over this machine's own push of
// it, without having seen it: the server keeps whichever push came last, and the pulled
// text lacks words this machine's push added to the push base. A pulled text that holds
// them (the other machine merged them in) was not. Only a pull of what changed since the
// push's answer or before it (`since`, the pull's server time) can bring such a text: the
// machines whose texts later pulls bring had pulled the push, and what they took out of it
// they took out on purpose.
inline bool pushedOver(const Page &stored, const Page &pulled, qint64 since)
{
    if (!stored.pushBaseTitle || !stored.pushBaseContent || !stored.syncedTitle || !stored.syncedContent ||
        since > stored.pushBaseAt)
        return false;
    return !text_merge::keepsAdditions(*stored.pushBaseContent, *stored.syncedContent, pulled.content) ||
           !text_merge::keepsAdditions(*stored.pushBaseTitle, *stored.syncedTitle, pulled.title.trimmed());
}

inline bool hasUnsentEdit(const Page &page)
{
    return page.syncStatus == SyncItemStatus::created || page.syncStatus == SyncItemStatus::updated;
}

// Whether a page in the recycle bin, in step with the server's deletion, holds an edit the
// server never had: the page was edited here while another machine deleted it, and the
// pull of that deletion put it in the bin with the edit.
inline bool holdsEditDeletedElsewhere(const Page &page)
{
    return page.status == -1 && page.syncStatus == SyncItemStatus::synced && page.syncedContent &&
           page.syncedTitle && (page.content != *page.syncedContent || page.title.trimmed() != *page.syncedTitle);
}

// Whether the page holds text the server has not seen: an unsent edit, a page moved to
// the recycle bin (its deletion not sent yet) after an edit here, or one another machine
// deleted while it was edited here; a restore would bring it back.
inline bool hasUnsentText(const Page &page)
{
    if (hasUnsentEdit(page) || holdsEditDeletedElsewhere(page))
        return true;
    if (page.syncStatus != SyncItemStatus::deleted)
        return false;
    return !page.syncedContent || !page.syncedTitle || page.content != *page.syncedContent ||
           page.title.trimmed() != *page.syncedTitle;
}

// The title of a merge: one side's change is taken; when both changed it, their merge
// where it is clean, else none.
inline std::optional<QString> mergedTitle(const QString &base, const QString &ours, const QString &theirs)
{
    if (ours == theirs || theirs == base)
        return ours;
    if (ours == base)
        return theirs;
    const std::optional<text_merge::Merged> title = text_merge::merge(base, ours, theirs);
    if (title && title->clean)
        return title->text.trimmed();
    return std::nullopt;
}

// The title and text a pull keeps as a version of the page (with keptLocal).
inline std::pair<QString, QString> keptVersion(const PulledPage &page)
{
    if (page.keptOwnText && page.localTitle && page.localContent)
        return {*page.localTitle, *page.localContent};
    return {page.title, page.content};
}

// What a pull does to the text of a stored page it updates (`merged` is the server's
// copy with the stored sync status); the server's text becomes the page's merge base. The
// same text: nothing to tell. A page with an edit of its own still to send (also one
// moved to the recycle bin after an edit here) gets the three-way merge of its text and
// the server's against the base (its own insertions first where both wrote in one
// place), which the push then sends. A server's text pushed over this machine's own push
// (pushedOver) is merged the same way against the push base, and a page with nothing
// else to send is marked to send the merge.
// Where the two do not merge, one side gives way and becomes a version of the page
// (keptLocal):
// - two titles: the server's is taken, as every machine takes it, and this machine's page
//   is the version (keptOwnText); were it to send its title again, the other machine would
//   find its own pushed over in turn, and so on without end;
// - two texts: the author's stays and the server's is the version, but a text this
//   machine had sent as it is gives way to a later push, as a title does;
// - what the answer to this machine's own push brings was pushed before it, and the server
//   holds this machine's text: this machine's stays.
// Without a base the page keeps its own title and text and the server's is the version.
// Any other page takes the server's text. A page moved to the recycle bin here, its
// deletion not sent yet, stays in the bin (the deletion goes out; a restore shows the
// merge); one restored elsewhere after it was edited here while deleted there
// (holdsEditDeletedElsewhere) comes back with the merge, which goes out.
inline std::optional<PulledPage> mergePulledText(Page &merged, const Page &stored, qint64 since)
{
    merged = exchanged(std::move(merged));
    if (stored.syncStatus == SyncItemStatus::deleted)
        merged.status = stored.status;
    if (merged.title.trimmed() == stored.title.trimmed() && merged.content == stored.content)
        return std::nullopt;
    PulledPage pulled{.id = merged.id,
                      .title = merged.title,
                      .content = merged.content,
                      .localTitle = stored.title,
                      .localContent = stored.content};
    const bool overwritten = pushedOver(stored, merged, since);
    if (!hasUnsentText(stored) && !overwritten)
        return pulled;
    // Only a page in step with the server is marked: one to be created, updated or
    // deleted goes out as it is.
    const bool resend = (overwritten || holdsEditDeletedElsewhere(stored)) && stored.syncStatus == SyncItemStatus::synced;
    const bool pushedBeforeOurs = stored.pushBaseAt > 0 && since < stored.pushBaseAt;
    const std::optional<QString> &baseTitle = overwritten ? stored.pushBaseTitle : stored.syncedTitle;
    const std::optional<QString> &baseContent = overwritten ? stored.pushBaseContent : stored.syncedContent;
    if (baseContent && baseTitle) {
        const std::optional<text_merge::Merged> content = text_merge::merge(*baseContent, stored.content, merged.content);
        if (content) {
            const QString ownTitle = stored.title.trimmed();
            const QString serversTitle = merged.title.trimmed();
            const std::optional<QString> title = mergedTitle(baseTitle->trimmed(), ownTitle, serversTitle);
            const bool giveWay = !title && !pushedBeforeOurs;
            merged.title = title.value_or(giveWay ? serversTitle : ownTitle);
            merged.content = content->text;
            if (resend && (merged.title != pulled.title.trimmed() || merged.content != pulled.content))
                merged.syncStatus = SyncItemStatus::updated;
            if (merged.title == ownTitle && merged.content == stored.content && title)
                return std::nullopt;
            pulled.merged = true;
            pulled.keptLocal = !title;
            pulled.keptOwnText = giveWay;
            pulled.mergedTitle = merged.title;
            pulled.mergedContent = merged.content;
            return pulled;
        }
    }
    const bool ownTextSent = stored.syncedTitle && stored.syncedContent &&
                             stored.title.trimmed() == stored.syncedTitle->trimmed() &&
                             stored.content == *stored.syncedContent;
    if (overwritten && ownTextSent && !pushedBeforeOurs) {
        pulled.merged = true;
        pulled.keptLocal = true;
        pulled.keptOwnText = true;
        pulled.mergedTitle = merged.title;
        pulled.mergedContent = merged.content;
        return pulled;
    }
    merged.title = stored.title;
    merged.content = stored.content;
    if (resend)
        merged.syncStatus = SyncItemStatus::updated;
    pulled.keptLocal = true;
    return pulled;
}

} // namespace sync_items
