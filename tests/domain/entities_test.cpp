/*
 * Checks the value behaviour of the domain entities: their defaults, text forms, equality, hashing
 * and copying, along with the quota rule and the enum conversions. The entities are plain values
 * built with designated initializers, so the tests need no fixture and share no state. Many
 * expectations are exact strings or positions, and a renamed, moved or added field or enumerator
 * can fail them.
 */
#include "domain/entities/card.h"
#include "domain/entities/image_quota.h"
#include "domain/entities/page_tree_node.h"
#include "domain/entities/page_version.h"
#include "domain/entities/profile.h"
#include "domain/entities/sync_log.h"
#include "domain/entities/writing_item.h"
#include "domain/entities/writing_marathon.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(EntityDefaults, RecordsStartWithTheDocumentedValues)
{
    const Page page;
    EXPECT_EQ(page.title, QString());
    EXPECT_EQ(page.status, 0);
    // An order of -1 marks a position not yet assigned, as 0 is itself a valid position.
    EXPECT_EQ(page.order, -1);
    EXPECT_EQ(page.type, PageType::page);
    EXPECT_EQ(page.syncStatus, SyncItemStatus::created);
    // Converts each optional to bool, so a single one holding a value fails the check.
    EXPECT_FALSE(page.parent || page.author || page.story || page.children || page.created || page.updated ||
                 page.published);

    EXPECT_EQ(Story().order, -1);
    EXPECT_FALSE(Story().notebook.has_value());
    EXPECT_EQ(Notebook().style, QStringLiteral("mint"));
    EXPECT_EQ(Card().style, QStringLiteral("white"));
    const WritingMarathon m;
    EXPECT_EQ(m.mode, WritingMarathonMode::freeStyle);
    EXPECT_EQ(m.duration + m.wordGoal + m.wordCount + m.speed + m.status + m.countdown, 0);

    const Profile p;
    EXPECT_EQ(p.locale, QStringLiteral("zh_CN"));
    EXPECT_TRUE(p.showSideMenu);
    EXPECT_FALSE(p.hasIntroduced || p.rememberPassword || p.isFollowSystemTheme || p.authenticated ||
                 p.hasFirstSynced);
    EXPECT_EQ(p.cardFloatWindowHeight, 0);
    EXPECT_FALSE(p.desktopSetting.has_value());

    // The whole text is compared, so adding a field or changing a default means changing this
    // string too.
    EXPECT_EQ(DesktopSetting().toString(),
              QStringLiteral("DesktopSetting(fontSize: medium, customFontSize: 14, fontFamily: system, "
                             "editorWidth: default, editorBackground: default, theme: 0, isAutoIndent: false, "
                             "snapshotInterval: 60000, defaultNotebookName: , defaultRoute: , "
                             "enableCardFloatWindowClipboardWatcher: false, defaultCloseBehavior: close, "
                             "isWordCountIncludeToken: false, enableWindowOpacity: false, windowOpacity: 87, "
                             "enableAlwaysOnTop: true)"));
}

TEST(EntityText, NamesEveryFieldInOrder)
{
    // An absent optional prints as null, while an empty string prints as nothing, as in "title:
    // ,".
    EXPECT_EQ(Notebook().toString(),
              QStringLiteral("Notebook(author: null, title: , status: 0, id: , created: null, updated: null, "
                             "emojiIcon: null, style: mint, syncStatus: SyncItemStatus.created)"));
    const Story story{.title = QStringLiteral("Book"), .notebook = Notebook{.id = QStringLiteral("n1")}};
    EXPECT_TRUE(story.toString().startsWith(QStringLiteral("Story(title: Book, status: 0, pages: null, order: -1")));
    EXPECT_TRUE(story.toString().contains(QStringLiteral("notebook: Notebook(author: null, title: , status: 0, id: n1")));
    // The two patterns below cover the list form: an opening bracket, then each child's full text,
    // separated by a comma and a space.
    const Page withChildren{.children = QList<Page>{Page{.title = QStringLiteral("a")}, Page{.title = QStringLiteral("b")}}};
    EXPECT_TRUE(withChildren.toString().contains(QStringLiteral("children: [Page(title: a, ")));
    EXPECT_TRUE(withChildren.toString().contains(QStringLiteral("), Page(title: b, ")));
    // The bracket in the pattern shows that this is the last field. A whole number held in a
    // double keeps its ".0".
    EXPECT_TRUE(Profile().toString().contains(QStringLiteral("cardFloatWindowWidth: 0.0)")));
}

TEST(EntityText, RealFieldsOfAnySizeHaveATextForm)
{
    // A stored profile may hold any number; past 64 bits it is no integer to cast to.
    struct Case {
        double value;
        const char *text;
    };
    // 9.0e18 is below the signed 64-bit limit of about 9.22e18 and prints in full with ".0", as
    // -4096 does. -1e19 lies beyond it and takes the exponent form. 1e300 shows 17 significant
    // digits, hence the trailing 1.
    const Case cases[] = {{1e300, "1.0000000000000001e+300"}, {-1e19, "-1e+19"}, {2.5, "2.5"},
                          {-4096, "-4096.0"}, {9.0e18, "9000000000000000000.0"}};
    for (const Case &c : cases) {
        const Profile profile{.cardFloatWindowWidth = c.value};
        // The closing bracket is part of the pattern, so extra digits after the expected number
        // fail the check.
        EXPECT_TRUE(profile.toString().contains(QStringLiteral("cardFloatWindowWidth: %1)").arg(QLatin1String(c.text))))
            << profile.toString().toStdString();
    }
}

TEST(EntityText, SecretsAreMasked)
{
    const User user{.id = QStringLiteral("u1"), .password = QStringLiteral("hunter2"), .token = QStringLiteral("tok-123")};
    // The profile contains the user, so the user's password and token must stay masked in nested
    // text as well.
    const Profile profile{.user = user, .accessToken = QStringLiteral("tok-456"), .localPassword = QStringLiteral("pw-789")};
    const Page page{.sharePassword = QStringLiteral("share-000")};
    // Each text is searched for all five secrets, not only for those of its own entity.
    for (const QString &text : {user.toString(), profile.toString(), page.toString()}) {
        for (const char *secret : {"hunter2", "tok-123", "tok-456", "pw-789", "share-000"})
            EXPECT_FALSE(text.contains(QLatin1String(secret))) << text.toStdString();
    }
    // The field name stays visible and only its value is masked; ordinary fields such as id are
    // printed as they are.
    EXPECT_TRUE(user.toString().contains(QStringLiteral("token: ***")));
    EXPECT_TRUE(user.toString().contains(QStringLiteral("id: u1")));
}

TEST(EntityEquality, ComparesEveryFieldAndListsInOrder)
{
    const Page a{.title = QStringLiteral("a")};
    const Page b{.title = QStringLiteral("b")};
    const Page ab{.children = QList<Page>{a, b}};
    const Page ba{.children = QList<Page>{b, a}};
    EXPECT_NE(ab, ba);
    // The first child is built anew, so equality has to rest on contents and not on a shared
    // object.
    EXPECT_EQ(ab, (Page{.children = QList<Page>{Page{.title = QStringLiteral("a")}, b}}));
    // Equal values must hash alike, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(ab), qHash(Page{.children = QList<Page>{a, b}}));
    EXPECT_NE(Page{.children = QList<Page>{}}, Page{});  // an empty list is not an absent one

    const Page child{.parent = a};
    // The parent is compared by its contents too: a separately built page titled "a" matches,
    // while b or no parent does not.
    EXPECT_EQ(child, (Page{.parent = Page{.title = QStringLiteral("a")}}));
    EXPECT_NE(child, (Page{.parent = b}));
    EXPECT_NE(child, Page{});

    const DateTime t = DateTime::utc(2024, 1, 1);
    // Both values name the same instant, but one is UTC and the other local, and that difference
    // counts.
    EXPECT_NE(Notebook{.created = t}, Notebook{.created = t.toLocal()});
    EXPECT_NE(User{.token = QStringLiteral("x")}, User{});  // secrets still count for equality
    EXPECT_EQ(qHash(Card{.title = QStringLiteral("c")}), qHash(Card{.title = QStringLiteral("c")}));
}

TEST(EntityCopy, CopyWithReplacesKeepsOrClears)
{
    const Notebook withIcon{.title = QStringLiteral("t"), .emojiIcon = QStringLiteral("📓")};
    // The function edits a copy, so it can clear an optional with reset(), and a field it does not
    // touch keeps its value.
    const Notebook cleared = withIcon.copyWith([](Notebook &n) { n.emojiIcon.reset(); });
    EXPECT_FALSE(cleared.emojiIcon.has_value());
    EXPECT_EQ(cleared.title, QStringLiteral("t"));
    const Notebook renamed = withIcon.copyWith([](Notebook &n) { n.title = QStringLiteral("u"); });
    EXPECT_EQ(renamed.emojiIcon, QStringLiteral("📓"));
    // The original is unchanged after both copies.
    EXPECT_EQ(withIcon.title, QStringLiteral("t"));

    const Page child{.parent = Page{.id = QStringLiteral("p")}};
    const Page top = child.copyWith([](Page &p) { p.parent.reset(); });
    EXPECT_FALSE(top.parent);
    EXPECT_EQ(child.parent->id, QStringLiteral("p"));

    // Building the node inside a lambda called on the spot lets it be const although its fields
    // are set one by one.
    const PageTreeNode node = [] {
        PageTreeNode n(QStringLiteral("id1"));
        n.type = WritingItemType::story;
        n.order = 3;
        n.parentId = QStringLiteral("nb");
        return n;
    }();
    // Here nullopt means "keep", not "clear"; only the sync status is replaced, as the checks
    // below show.
    const PageTreeNode copy = node.copyWith(std::nullopt, SyncItemStatus::updated);
    EXPECT_EQ(copy.id, QStringLiteral("id1"));
    EXPECT_EQ(copy.type, WritingItemType::story);
    EXPECT_EQ(copy.order, 3);
    EXPECT_EQ(copy.parentId, QStringLiteral("nb"));
    EXPECT_EQ(copy.icon, node.icon);
    EXPECT_EQ(copy.syncStatsus, SyncItemStatus::updated);
}

TEST(EntityQuota, RefusesUploadsBeyondTheQuota)
{
    // The bound is inclusive: 10 + 90 is exactly 100 and passes, while 91 would make 101.
    EXPECT_TRUE((ImageQuota{.quotaUsed = 10, .quotaTotal = 100}).allows(90));
    EXPECT_FALSE((ImageQuota{.quotaUsed = 10, .quotaTotal = 100}).allows(91));
    // A full quota refuses even an upload of 0 bytes, although 100 + 0 does not exceed 100.
    EXPECT_FALSE((ImageQuota{.quotaUsed = 100, .quotaTotal = 100}).allows(0));
    // Numbers near the 64-bit bound, as a service might send them, never wrap into a yes.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // Only 800 bytes are left. Adding 1024 to the used amount would pass the largest qint64 by
    // 224, so a plain sum cannot decide this.
    EXPECT_FALSE((ImageQuota{.quotaUsed = most - 800, .quotaTotal = most}).allows(1024));
    // With 2048 bytes left, 1024 fits, so large numbers alone are no reason to refuse.
    EXPECT_TRUE((ImageQuota{.quotaUsed = most - 2048, .quotaTotal = most}).allows(1024));
    // A negative used amount is accepted, and an upload of the whole quota still passes.
    EXPECT_TRUE((ImageQuota{.quotaUsed = -5, .quotaTotal = 100}).allows(100));
}

TEST(Enumerations, PositionsAndTextFormsAreFixed)
{
    // Positions count from 0, so inserting or reordering enumerators changes what a given number
    // means.
    EXPECT_EQ(enumFromPosition<SyncItemStatus>(3), SyncItemStatus::synced);
    EXPECT_EQ(enumFromPosition<PageType>(1), PageType::group);
    EXPECT_EQ(enumFromPosition<SyncStatus>(7), SyncStatus::finished);
    EXPECT_EQ(enumFromPosition<SyncStatus>(10), SyncStatus::firstSyncRequired);
    EXPECT_EQ(enumFromPosition<WritingMarathonMode>(2), WritingMarathonMode::survival);
    // A position without an enumerator, past the end or negative, gives an empty optional instead
    // of an invalid enum value.
    EXPECT_FALSE(enumFromPosition<SyncItemStatus>(5).has_value());
    EXPECT_FALSE(enumFromPosition<PageType>(-1).has_value());
    EXPECT_EQ(enumText(SyncItemStatus::onDemand), QStringLiteral("SyncItemStatus.onDemand"));
    EXPECT_EQ(enumText(SyncStatus::readyToPull), QStringLiteral("SyncStatus.readyToPull"));
    // The enumerator needs its underscore because auto is a keyword; the text form drops it.
    EXPECT_EQ(enumText(SyncType::auto_), QStringLiteral("SyncType.auto"));
    // Lookup takes the bare name, without the "ErrorType." prefix that enumText would put in
    // front.
    EXPECT_EQ(enumFromName<ErrorType>(QStringLiteral("auth")), ErrorType::auth);
}

} // namespace
