// Two real clients (each its own data folder, store, HTTP chain and socket) signed in
// as one user against one local test service: what one writes reaches the other
// through the scheduled synchronisation, whatever the channel does on the way.

#include "core/platform/platform_services.h"
#include "core/utils/build_config.h"
#include "data/reposities/page_reposity_impl.h"
#include "data/reposities/sync_reposity_impl.h"
#include "domain/usecases/sync/schedule_sync_usecase.h"
#include "domain/usecases/writing/fetch_page_usecase.h"
#include "data/remote/socket/sync_server_control.h"
#include "e2e/sync_rig.h"
#include "fakes/fake_connectivity.h"
#include "support/async.h"
#include "support/test_server.h"
#include "support/test_server_control.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kAccount = QStringLiteral("writer");
const QString kPassword = QStringLiteral("long enough pw");

// One tick of both at once, from logs ready to pull: both pulls are answered within the
// 300 ms before either push. True once both cycles finished.
bool tickInStep(SyncRig &a, SyncRig &b)
{
    const qsizetype fromA = a.events().size();
    const qsizetype fromB = b.events().size();
    a.tick();
    b.tick();
    return waitUntil([&] {
        return a.events().mid(fromA).contains(SyncStatus::finished) && b.events().mid(fromB).contains(SyncStatus::finished);
    }, 10000);
}

class TwoClientsSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.errors().toStdString();
        PlatformServices::setConnectivity(connectivity);
        savedConfig = BuildConfig::current();
        BuildConfig::current().apiBaseUrl = server.baseUrl();
        BuildConfig::current().signingKey = server.signingKey();
        const QJsonObject created = TestServerControl(server).createUser(
            QJsonObject{{"username", kAccount}, {"email", "writer@example.org"}, {"password", kPassword}});
        userId = created.value("user").toObject().value("_id").toString();
        ASSERT_FALSE(userId.isEmpty());
    }
    void TearDown() override
    {
        clients.clear();
        BuildConfig::current() = savedConfig;
        PlatformServices::reset();
    }

    // A client signed in as the user; with `synced`, first-synced (on demand) and on schedule.
    SyncRig &client(const QString &name, bool synced = true)
    {
        clients.push_back(std::make_unique<SyncRig>(name, server.baseUrl()));
        SyncRig &rig = *clients.back();
        EXPECT_TRUE(rig.signIn(kAccount, kPassword));
        if (synced) {
            EXPECT_EQ(rig.firstSync(false), SyncStatus::firstSyncFinished);
            EXPECT_TRUE(rig.startSchedule());
        }
        return rig;
    }

    // The pages the service holds for the user, by id.
    QHash<QString, QJsonObject> servicePages()
    {
        QHash<QString, QJsonObject> out;
        for (const QJsonValue &page : control.data(userId).value("pages").toArray())
            out.insert(page.toObject().value("_id").toString(), page.toObject());
        return out;
    }

    void queueAnswer(const QJsonObject &rule) { control.post("/__test/sync/answers", rule); }

    // The ids of the pages the service's recorded pushes carried.
    QStringList pushedPageIds();
    void renameApartAndComeBack(bool inStep);

    TestServer server;
    SyncServerControl control{server};
    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    BuildConfig savedConfig;
    QString userId;
    std::vector<std::unique_ptr<SyncRig>> clients;
};

// A tree with a notebook, a story in it and one in the default notebook, a page, a
// group with a child, written on A and synchronised to the service.
struct Tree {
    Notebook notebook;
    Story story;
    Story looseStory;
    Page page;
    Page group;
    Page child;
};

Tree writeTree(SyncRig &a)
{
    Tree t;
    t.notebook = a.addNotebook(QStringLiteral("Novels"));
    t.story = a.addStory(QStringLiteral("The long road"), t.notebook.id);
    t.looseStory = a.addStory(QStringLiteral("Notes"));
    t.page = a.addPage(t.story.id, QStringLiteral("Opening"), QStringLiteral("It was raining. 雨が降っていた。"));
    t.group = a.addPage(t.story.id, QStringLiteral("Part one"), QString(), PageType::group);
    t.child = a.addPage(t.story.id, QStringLiteral("Chapter 1"), QStringLiteral("The first chapter."), PageType::page,
                        t.group.id);
    a.addPage(t.looseStory.id, QStringLiteral("Idea"), QStringLiteral("A loose idea."));
    return t;
}

TEST_F(TwoClientsSyncTest, FirstSyncOnDemandAndWithFullDataFillsAFreshClient)
{
    SyncRig &a = client(QStringLiteral("ClientA"));
    const Tree t = writeTree(a);
    ASSERT_TRUE(a.syncRound());
    ASSERT_EQ(servicePages().size(), 4);

    struct Case {
        const char *name;
        bool fullData;
        SyncItemStatus pageStatus; // of the pages of type page; groups are always synced
    };
    const Case cases[] = {{"on demand", false, SyncItemStatus::onDemand}, {"full data", true, SyncItemStatus::synced}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncRig &fresh = client(QStringLiteral("Fresh%1").arg(++n), false);
        ASSERT_EQ(fresh.firstSync(c.fullData), SyncStatus::firstSyncFinished);

        ASSERT_TRUE(fresh.notebook(t.notebook.id));
        EXPECT_EQ(fresh.notebook(t.notebook.id)->title, QStringLiteral("Novels"));
        const auto story = fresh.story(t.story.id);
        ASSERT_TRUE(story);
        ASSERT_TRUE(story->notebook);
        EXPECT_EQ(story->notebook->id, t.notebook.id);
        ASSERT_TRUE(fresh.story(t.looseStory.id));

        ASSERT_EQ(fresh.allPages().size(), 4);
        for (const Page &sent : {t.page, t.child}) {
            const auto got = fresh.page(sent.id);
            ASSERT_TRUE(got);
            EXPECT_EQ(got->title, sent.title);
            EXPECT_EQ(got->content, sent.content);
            EXPECT_EQ(got->syncStatus, c.pageStatus);
            EXPECT_EQ(got->status, 0);
        }
        const auto child = fresh.page(t.child.id);
        ASSERT_TRUE(child->parent);
        EXPECT_EQ(child->parent->id, t.group.id);
        EXPECT_EQ(fresh.page(t.group.id)->syncStatus, SyncItemStatus::synced);

        // The first-sync marker and one current log, ready to pull from the answer's time.
        const QList<SyncLog> logs = fresh.logs();
        ASSERT_EQ(logs.size(), 2);
        const auto current = fresh.currentLog();
        ASSERT_TRUE(current);
        EXPECT_EQ(current->status, SyncStatus::readyToPull);
        EXPECT_GT(current->lastPulledAt, 0);

        // The scheduled synchronisation goes on from there: nothing local goes out.
        ASSERT_TRUE(fresh.startSchedule());
        EXPECT_EQ(fresh.currentLog()->status, SyncStatus::finished);
        EXPECT_EQ(fresh.countPages(SyncItemStatus::created) + fresh.countPages(SyncItemStatus::updated), 0);
    }
}

TEST_F(TwoClientsSyncTest, EditsDeletionsAndRecycleBinMovesTravelWithinTwoCycles)
{
    SyncRig &a = client(QStringLiteral("ClientA"));
    SyncRig &b = client(QStringLiteral("ClientB"));
    const Tree t = writeTree(a);
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    ASSERT_TRUE(b.page(t.page.id));
    EXPECT_EQ(b.page(t.page.id)->syncStatus, SyncItemStatus::synced);
    EXPECT_EQ(a.countPages(SyncItemStatus::created), 0);

    // An edit on A, then one on B in the other direction.
    ASSERT_TRUE(a.editPage(t.page.id, QStringLiteral("Opening (revised)"), QStringLiteral("It was pouring.")));
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    EXPECT_EQ(b.page(t.page.id)->title, QStringLiteral("Opening (revised)"));
    EXPECT_EQ(b.page(t.page.id)->content, QStringLiteral("It was pouring."));
    EXPECT_EQ(b.page(t.page.id)->syncStatus, SyncItemStatus::synced);
    EXPECT_EQ(a.page(t.page.id)->syncStatus, SyncItemStatus::synced);

    ASSERT_TRUE(b.editPage(t.child.id, QStringLiteral("Chapter 1"), QStringLiteral("Rewritten on B.")));
    ASSERT_TRUE(b.syncRound());
    ASSERT_TRUE(a.syncRound());
    EXPECT_EQ(a.page(t.child.id)->content, QStringLiteral("Rewritten on B."));

    // To the recycle bin on A, and out of it again.
    ASSERT_TRUE(a.trashPage(t.page.id));
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    EXPECT_EQ(b.page(t.page.id)->status, -1);
    EXPECT_FALSE(servicePages().contains(t.page.id));

    ASSERT_TRUE(a.restorePage(t.page.id));
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    EXPECT_EQ(b.page(t.page.id)->status, 0);
    EXPECT_EQ(b.page(t.page.id)->content, QStringLiteral("It was pouring."));
    EXPECT_TRUE(servicePages().contains(t.page.id));

    // A deleted story takes its pages with it, on B as well.
    ASSERT_TRUE(a.deleteStory(t.story.id));
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    EXPECT_EQ(b.story(t.story.id)->status, -1);
    for (const Page &p : {t.page, t.group, t.child})
        EXPECT_EQ(b.page(p.id)->status, -1) << p.title.toStdString();
    EXPECT_EQ(b.story(t.looseStory.id)->status, 0);

    EXPECT_EQ(a.countOf(SyncStatus::error) + b.countOf(SyncStatus::error), 0);
    EXPECT_EQ(a.httpFailures() + b.httpFailures(), 0);
}

// One client edits a page while the other edits it and moves it to the recycle bin: the
// edit neither goes nowhere nor brings the page back on one client alone. Each order of
// arrival ends with the page in the bin everywhere, its bin copy holding the words typed
// here, and a restore on either client shows every word typed on both, once.
TEST_F(TwoClientsSyncTest, AnEditMetByADeletionElsewhereComesBackWithTheRestore)
{
    const QString start = QStringLiteral("The bin page starts here.");
    const QString fromA = QStringLiteral(" Kept here 42.");
    const QString fromB = QStringLiteral(" From B 43.");
    const auto expectEveryWordOnceEverywhere = [&](SyncRig &a, SyncRig &b, const QString &id) {
        const QString service = servicePages().value(id).value(QStringLiteral("content")).toString();
        for (const QString &text : {a.page(id)->content, b.page(id)->content, service}) {
            EXPECT_EQ(text.count(fromA), 1) << text.toStdString();
            EXPECT_EQ(text.count(fromB), 1) << text.toStdString();
            EXPECT_TRUE(text.startsWith(start)) << text.toStdString();
        }
        EXPECT_EQ(a.page(id)->content, b.page(id)->content);
        EXPECT_EQ(a.page(id)->status, 0);
        EXPECT_EQ(b.page(id)->status, 0);
    };
    int round = 0;
    for (const bool deletionFirst : {true, false})
    for (const bool restoredByTheDeleter : {true, false}) {
        SCOPED_TRACE(deletionFirst ? "the deletion reaches the service first" : "the edit reaches the service first");
        SCOPED_TRACE(restoredByTheDeleter ? "restored where it was deleted" : "restored where it was edited");
        ++round;
        SyncRig &a = client(QStringLiteral("ClientA%1").arg(round));
        SyncRig &b = client(QStringLiteral("ClientB%1").arg(round));
        const Story story = a.addStory(QStringLiteral("Bin story"));
        const Page page = a.addPage(story.id, QStringLiteral("Bin page"), start);
        ASSERT_TRUE(a.syncRound());
        ASSERT_TRUE(b.syncRound());
        ASSERT_TRUE(b.page(page.id));

        ASSERT_TRUE(a.editPage(page.id, page.title, start + fromA));
        ASSERT_TRUE(a.trashPage(page.id));
        ASSERT_TRUE(b.editPage(page.id, page.title, start + fromB));
        SyncRig &first = deletionFirst ? a : b;
        SyncRig &second = deletionFirst ? b : a;
        ASSERT_TRUE(first.syncRound());
        ASSERT_TRUE(second.syncRound());
        ASSERT_TRUE(first.syncRound());
        ASSERT_TRUE(second.syncRound());
        EXPECT_FALSE(servicePages().contains(page.id));
        EXPECT_EQ(a.page(page.id)->status, -1);
        EXPECT_EQ(b.page(page.id)->status, -1) << "in the bin on both, as on the service";
        EXPECT_TRUE(a.page(page.id)->content.contains(fromA));
        EXPECT_TRUE(b.page(page.id)->content.contains(fromB)) << "the edit stays in the bin's copy";

        SyncRig &restorer = restoredByTheDeleter ? a : b;
        SyncRig &other = restoredByTheDeleter ? b : a;
        ASSERT_TRUE(restorer.restorePage(page.id));
        ASSERT_TRUE(restorer.syncRound());
        ASSERT_TRUE(other.syncRound());
        ASSERT_TRUE(restorer.syncRound());
        ASSERT_TRUE(other.syncRound());
        expectEveryWordOnceEverywhere(a, b, page.id);
        EXPECT_EQ(a.countOf(SyncStatus::error) + b.countOf(SyncStatus::error), 0);
    }
}

TEST_F(TwoClientsSyncTest, PagesWrittenOfflineGoOutWhenTheConnectionReturns)
{
    SyncRig &a = client(QStringLiteral("ClientA"));
    SyncRig &b = client(QStringLiteral("ClientB"));
    const Story story = a.addStory(QStringLiteral("Travel diary"));
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());

    connectivity->setConnected(false);
    QList<Page> written;
    for (int i = 0; i < 3; ++i)
        written.append(a.addPage(story.id, QStringLiteral("Day %1").arg(i + 1), QStringLiteral("Offline text %1").arg(i)));
    const qsizetype offlineBefore = a.countOf(SyncStatus::disconnected);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(a.cycle());
    // Every offline tick says so (events arrive through the event loop).
    EXPECT_TRUE(waitUntil([&] { return a.countOf(SyncStatus::disconnected) - offlineBefore == 3; }));
    EXPECT_EQ(a.countPages(SyncItemStatus::created), 3);
    EXPECT_TRUE(servicePages().isEmpty());

    connectivity->setConnected(true);
    ASSERT_TRUE(a.syncRound());
    EXPECT_EQ(a.countPages(SyncItemStatus::created), 0);
    ASSERT_TRUE(b.syncRound());
    for (const Page &p : written) {
        const auto got = b.page(p.id);
        ASSERT_TRUE(got) << p.title.toStdString();
        EXPECT_EQ(got->content, p.content);
    }
}

// What the service does with A's push: in every case A's pages end synced only once
// the service holds them, and B receives them.
TEST_F(TwoClientsSyncTest, LostDuplicatedOrLateAnswersToAPushLoseNothing)
{
    struct Case {
        const char *name;
        QJsonObject rule;
        bool appliedBeforeAnswer; // the service stored the push although A saw no answer
        bool answered;            // an answer reaches A in this cycle
    };
    const Case cases[] = {
        {"connection dropped before the push was applied", {{"event", "push"}, {"drop", true}}, false, false},
        {"connection dropped after the push was applied", {{"event", "push"}, {"drop", true}, {"apply", true}}, true,
         false},
        {"answered twice", {{"event", "push"}, {"repeat", 2}}, true, true},
        {"answered late, after two more ticks", {{"event", "push"}, {"delay", 1500}}, true, true},
    };

    SyncRig &a = client(QStringLiteral("ClientA"));
    SyncRig &b = client(QStringLiteral("ClientB"));
    const Story story = a.addStory(QStringLiteral("Drafts"));
    ASSERT_TRUE(a.syncRound());

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Page fresh = a.addPage(story.id, QString::fromLatin1(c.name), QStringLiteral("kept whatever happens"));
        queueAnswer(c.rule);

        ASSERT_TRUE(a.cycle()); // rotation
        const qsizetype from = a.events().size();
        a.tick(); // pull, merged, push 300 ms later
        ASSERT_TRUE(waitUntil([&] { return a.events().mid(from).contains(SyncStatus::pushing); }));

        if (!c.answered) {
            runFor(800);
            // No acknowledgement: the log waits, the page is still to be created.
            EXPECT_EQ(a.currentLog()->status, SyncStatus::pushing);
            EXPECT_EQ(a.page(fresh.id)->syncStatus, SyncItemStatus::created);
            EXPECT_EQ(servicePages().contains(fresh.id), c.appliedBeforeAnswer);
            // The retry puts the log back to ready after five ticks; the next round pushes again.
            for (int i = 0; i < ScheduleSyncUseCase::retryLimit; ++i)
                a.tick();
            EXPECT_EQ(a.currentLog()->status, SyncStatus::readyToPull);
            ASSERT_TRUE(waitUntil([&] { return control.liveConnections().size() == 2; }));
            ASSERT_TRUE(a.syncRound());
        } else if (QString::fromLatin1(c.name).startsWith(QLatin1String("answered late"))) {
            a.tick();
            a.tick();
            EXPECT_EQ(a.page(fresh.id)->syncStatus, SyncItemStatus::created);
            ASSERT_TRUE(waitUntil([&] { return a.events().mid(from).contains(SyncStatus::finished); }, 5000));
        } else {
            ASSERT_TRUE(waitUntil([&] { return a.events().mid(from).contains(SyncStatus::finished); }));
            runFor(500); // the second answer
        }

        EXPECT_EQ(a.page(fresh.id)->syncStatus, SyncItemStatus::synced);
        EXPECT_EQ(a.countPages(SyncItemStatus::created) + a.countPages(SyncItemStatus::updated), 0);
        EXPECT_TRUE(servicePages().contains(fresh.id));
        ASSERT_TRUE(b.syncRound());
        ASSERT_TRUE(b.page(fresh.id));
        EXPECT_EQ(b.page(fresh.id)->content, QStringLiteral("kept whatever happens"));
        EXPECT_EQ(a.countOf(SyncStatus::error), 0);
    }
    EXPECT_EQ(b.allPages().size(), qsizetype(std::size(cases)));
}

TEST_F(TwoClientsSyncTest, AnEditTypedWhileThePushIsInFlightReachesTheOtherClient)
{
    SyncRig &a = client(QStringLiteral("ClientA"));
    SyncRig &b = client(QStringLiteral("ClientB"));
    const Story story = a.addStory(QStringLiteral("Live"));
    const Page page = a.addPage(story.id, QStringLiteral("Draft"), QStringLiteral("first words"));
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());

    ASSERT_TRUE(a.editPage(page.id, QStringLiteral("Draft"), QStringLiteral("first words, then more")));
    queueAnswer(QJsonObject{{"event", "push"}, {"delay", 800}});
    ASSERT_TRUE(a.cycle()); // rotation
    const qsizetype from = a.events().size();
    a.tick();
    ASSERT_TRUE(waitUntil([&] { return a.events().mid(from).contains(SyncStatus::pushing); }));
    // Typed after the push left, before its answer came.
    ASSERT_TRUE(a.editPage(page.id, QStringLiteral("Draft"), QStringLiteral("first words, then more, and the end")));
    ASSERT_TRUE(waitUntil([&] { return a.events().mid(from).contains(SyncStatus::finished); }, 5000));

    // The answer acknowledged the older text: the newer one stays to be sent.
    EXPECT_EQ(servicePages().value(page.id).value("content").toString(), QStringLiteral("first words, then more"));
    EXPECT_EQ(a.page(page.id)->content, QStringLiteral("first words, then more, and the end"));
    EXPECT_EQ(a.page(page.id)->syncStatus, SyncItemStatus::updated);

    ASSERT_TRUE(a.syncRound());
    EXPECT_EQ(a.page(page.id)->syncStatus, SyncItemStatus::synced);
    ASSERT_TRUE(b.syncRound());
    EXPECT_EQ(b.page(page.id)->content, QStringLiteral("first words, then more, and the end"));
}

// What one client typed and pushed, the other changes and deletes after it has pulled
// it (the first has pulled once since its push, as it does every 5 seconds): the first
// takes those changes as they are, and puts none of its words back.
TEST_F(TwoClientsSyncTest, WordsTheOtherClientChangedOrDeletedAfterSeeingThemStayChanged)
{
    SyncRig &a = client(QStringLiteral("ClientA"));
    SyncRig &b = client(QStringLiteral("ClientB"));
    const Story story = a.addStory(QStringLiteral("Live"));
    const QString start = QStringLiteral("The cat sat on the mat.\nIt was a warm day.");
    const Page page = a.addPage(story.id, QStringLiteral("Draft"), start);
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());

    ASSERT_TRUE(a.editPage(page.id, page.title, start + QStringLiteral(" The sun was bright.")));
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    ASSERT_TRUE(a.syncRound());
    ASSERT_EQ(b.page(page.id)->content, start + QStringLiteral(" The sun was bright."));

    for (const QString &onB : {start + QStringLiteral(" The sun was pale."), start}) {
        SCOPED_TRACE(onB.toStdString());
        ASSERT_TRUE(b.editPage(page.id, page.title, onB));
        ASSERT_TRUE(b.syncRound());
        ASSERT_TRUE(a.syncRound());
        ASSERT_TRUE(b.syncRound());
        EXPECT_EQ(a.page(page.id)->content, onB);
        EXPECT_EQ(b.page(page.id)->content, onB);
        EXPECT_EQ(servicePages().value(page.id).value("content").toString(), onB);
    }
}

// A page made empty and typed over several cycles, then changed on both clients while
// the service is out of reach; back in step, both pull before either pushes, so one
// pushes over the other. Every line stays once: the one pushed over merges against the
// text its last push was made on, not one of its earlier pushes.
TEST_F(TwoClientsSyncTest, APageTypedOverSeveralCyclesAndEditedOfflineOnBothKeepsEachLineOnce)
{
    SyncRig &a = client(QStringLiteral("ClientA"));
    SyncRig &b = client(QStringLiteral("ClientB"));
    const Story story = a.addStory(QStringLiteral("Tale"));
    const Page page = a.addPage(story.id, QStringLiteral("House"), QString());
    ASSERT_TRUE(a.syncRound());
    const QString base = QStringLiteral("The old house stood on the hill.\nRain fell all night on the roof.\nMorning came.");
    for (const qsizetype typed : {qsizetype(12), qsizetype(40), base.size()}) {
        ASSERT_TRUE(a.editPage(page.id, page.title, base.left(typed)));
        ASSERT_TRUE(a.syncRound());
    }
    ASSERT_TRUE(b.syncRound());
    ASSERT_EQ(b.page(page.id)->content, base);

    connectivity->setConnected(false);
    const qsizetype lineEnd = base.indexOf(QLatin1Char('\n'), base.indexOf(QLatin1Char('\n')) + 1);
    ASSERT_TRUE(a.editPage(page.id, page.title, QString(base).insert(lineEnd, QStringLiteral(" The wind howled."))));
    ASSERT_TRUE(b.editPage(page.id, page.title, QString(base).insert(lineEnd, QStringLiteral(" A dog barked."))));
    connectivity->setConnected(true);
    ASSERT_TRUE(a.cycle()); // rotation: both logs ready to pull
    ASSERT_TRUE(b.cycle());
    ASSERT_TRUE(tickInStep(a, b));
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    ASSERT_TRUE(a.syncRound());

    const QString onA = a.page(page.id)->content;
    EXPECT_EQ(b.page(page.id)->content, onA);
    EXPECT_EQ(servicePages().value(page.id).value("content").toString(), onA);
    for (const QString &line : base.split(QLatin1Char('\n')))
        EXPECT_EQ(onA.count(line), 1) << onA.toStdString();
    EXPECT_EQ(onA.count(QStringLiteral(" The wind howled.")), 1) << onA.toStdString();
    EXPECT_EQ(onA.count(QStringLiteral(" A dog barked.")), 1) << onA.toStdString();
}

// Pages both clients change while the service is out of reach, in the same place and in
// different places.
struct OfflineEditCase {
    const char *name;
    QString base;
    QString onA;
    QString onB;
    QStringList typed; // every piece either side typed
};

QList<OfflineEditCase> offlineEditCases()
{
    return {
        {"linesAtTheEndOnBoth", QStringLiteral("Opening line"), QStringLiteral("Opening line\nA one\nA two"),
         QStringLiteral("Opening line\nB one"), {QStringLiteral("\nA one\nA two"), QStringLiteral("\nB one")}},
        {"differentPlaces", QStringLiteral("first\nsecond\nthird"), QStringLiteral("first, by A\nsecond\nthird"),
         QStringLiteral("first\nsecond\nthird\nfourth by B"),
         {QStringLiteral("first, by A\n"), QStringLiteral("\nfourth by B")}},
        {"oneParagraph", QStringLiteral("The cat sat."), QStringLiteral("The black cat sat."),
         QStringLiteral("The cat sat on the mat."), {QStringLiteral("black cat sat on the mat.")}},
        {"sameWordsOnBoth", QStringLiteral("雨が降っていた。"), QStringLiteral("雨が降っていた。Aは歩いた。"),
         QStringLiteral("雨が降っていた。Bは走った。"), {QStringLiteral("Aは歩いた。"), QStringLiteral("Bは走った。")}},
        // One typing in the middle of the first line and at the end, the other at the end.
        {"midLineAndAtTheEnd", QStringLiteral("Offline one.\nOffline two."),
         QStringLiteral("Offline A one.\nOffline two.\nOffline three A."),
         QStringLiteral("Offline one.\nOffline two.\nOffline three C."),
         {QStringLiteral("Offline A one.\n"), QStringLiteral("Offline two.\n"), QStringLiteral("three A."),
          QStringLiteral("three C.")}},
        // Both typing at one place, inside one word and after one sentence.
        {"insideOneWord", QStringLiteral("p1\np2mid2\np3"), QStringLiteral("p1\np2mAAA1 id2\np3"),
         QStringLiteral("p1\np2mBBB2 id2\np3"), {QStringLiteral("AAA1 "), QStringLiteral("BBB2 "), QStringLiteral("id2")}},
        {"sentencesAtOnePlace", QStringLiteral("It was late."), QStringLiteral("It was late. We left."),
         QStringLiteral("It was very late. We stayed."),
         {QStringLiteral("very "), QStringLiteral(" We left."), QStringLiteral(" We stayed.")}},
        // The same word typed on both, at the ends of two lines: two runs, both kept.
        {"sameWordInTwoLines", QStringLiteral("Line from two.\nLine from one."),
         QStringLiteral("Line from two.\nLine from one.ZZ"), QStringLiteral("Line from two.ZZ\nLine from one."),
         {QStringLiteral("two.ZZ\n"), QStringLiteral("one.ZZ")}},
        // A page pasted from Windows.
        {"crlfPage", QStringLiteral("one\r\ntwo\r\nthree"), QStringLiteral("one\r\nA line\r\ntwo\r\nthree"),
         QStringLiteral("one\r\ntwo\r\nthree\r\nB line"), {QStringLiteral("A line\r\n"), QStringLiteral("\r\nB line"),
                                                       QStringLiteral("two\r\n")}},
    };
}

// The cases' pages, written on A and synchronised to the service and to B.
void shareOfflineEditPages(SyncRig &a, SyncRig &b, const QList<OfflineEditCase> &cases, QList<Page> &pages)
{
    const Story story = a.addStory(QStringLiteral("Shared"));
    for (const OfflineEditCase &c : cases)
        pages.append(a.addPage(story.id, QString::fromLatin1(c.name), c.base));
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
}

// Each case's edits, made on both clients while neither reaches the service.
void editOfflineOnBoth(FakeConnectivity &connectivity, SyncRig &a, SyncRig &b, const QList<OfflineEditCase> &cases,
                       const QList<Page> &pages)
{
    connectivity.setConnected(false);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(a.editPage(pages[i].id, pages[i].title, cases[i].onA));
        ASSERT_TRUE(b.editPage(pages[i].id, pages[i].title, cases[i].onB));
    }
}

// Both clients and the service on one text per page, synced, holding what either typed
// once.
void expectOneTextHoldingEveryLine(SyncRig &a, SyncRig &b, const QHash<QString, QJsonObject> &onService,
                                   const QList<OfflineEditCase> &cases, const QList<Page> &pages)
{
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString onA = a.page(pages[i].id)->content;
        EXPECT_EQ(b.page(pages[i].id)->content, onA);
        EXPECT_EQ(onService.value(pages[i].id).value("content").toString(), onA);
        for (const QString &typed : cases[i].typed)
            EXPECT_EQ(onA.count(typed), 1) << onA.toStdString() << " / " << typed.toStdString();
        EXPECT_EQ(a.page(pages[i].id)->syncStatus, SyncItemStatus::synced);
        EXPECT_EQ(b.page(pages[i].id)->syncStatus, SyncItemStatus::synced);
    }
    EXPECT_EQ(a.countOf(SyncStatus::error) + b.countOf(SyncStatus::error), 0);
}

// Both clients write on the same pages while the service is out of reach, in the same
// place and in different places. Whichever pushes first, both clients and the service
// end on one text per page that holds every line typed on either side.
TEST_F(TwoClientsSyncTest, EditsMadeOfflineOnBothClientsEndAsOneTextHoldingEveryLine)
{
    const QList<OfflineEditCase> cases = offlineEditCases();
    SyncRig &a = client(QStringLiteral("ClientA"));
    SyncRig &b = client(QStringLiteral("ClientB"));
    QList<Page> pages;
    ASSERT_NO_FATAL_FAILURE(shareOfflineEditPages(a, b, cases, pages));
    for (const Page &p : pages)
        ASSERT_EQ(b.page(p.id)->content, p.content);

    ASSERT_NO_FATAL_FAILURE(editOfflineOnBoth(*connectivity, a, b, cases, pages));
    ASSERT_TRUE(a.cycle());
    ASSERT_TRUE(b.cycle());
    connectivity->setConnected(true);

    // A pushes first; B merges what A sent into its own and pushes that; A takes it.
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    ASSERT_TRUE(a.syncRound());
    expectOneTextHoldingEveryLine(a, b, servicePages(), cases, pages);
}

// As above, but the two come back in step: both pull before either pushes, so each push
// is made over what the other has not seen, and the service keeps the later one. The
// client pushed over finds its lines missing from the text it pulls next and merges it
// with its own; the merge reaches the service and the other client, which takes it as it
// is: every line typed on either side stays, once.
TEST_F(TwoClientsSyncTest, BothPullingBeforeEitherPushesStillEndsOnOneTextHoldingEveryLine)
{
    const QList<OfflineEditCase> cases = offlineEditCases();
    SyncRig &a = client(QStringLiteral("ClientA"));
    SyncRig &b = client(QStringLiteral("ClientB"));
    QList<Page> pages;
    ASSERT_NO_FATAL_FAILURE(shareOfflineEditPages(a, b, cases, pages));

    ASSERT_NO_FATAL_FAILURE(editOfflineOnBoth(*connectivity, a, b, cases, pages));
    connectivity->setConnected(true);
    ASSERT_TRUE(a.cycle()); // rotation: both logs ready to pull
    ASSERT_TRUE(b.cycle());
    ASSERT_EQ(a.currentLog()->status, SyncStatus::readyToPull);
    ASSERT_EQ(b.currentLog()->status, SyncStatus::readyToPull);
    control.del("/__test/sync/events");

    // One tick each at once: both pulls are answered within the 300 ms before the pushes.
    ASSERT_TRUE(tickInStep(a, b));
    QStringList order;
    for (const QJsonValue &e : control.events()) {
        const QString name = e.toObject().value("event").toString();
        if (name == QLatin1String("pull") || name == QLatin1String("push"))
            order.append(name);
    }
    ASSERT_EQ(order, (QStringList{"pull", "pull", "push", "push"})) << "the cycles interleave";
    // The service holds one client's text only: the other's lines are not on it.
    const QHash<QString, QJsonObject> between = servicePages();
    const QString keptThere = between.value(pages[0].id).value("content").toString();
    ASSERT_TRUE(keptThere == cases[0].onA || keptThere == cases[0].onB) << keptThere.toStdString();

    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    ASSERT_TRUE(a.syncRound());
    expectOneTextHoldingEveryLine(a, b, servicePages(), cases, pages);
}

// The walk of two new users: the second program first-synced on demand and downloaded
// each page's content ("Download Content"); then both wrote offline (one in the middle of
// a line and at the end, the other at the end; both at one place; a CRLF page) and came
// back. Both programs and the service end on one text per page with every run typed once.
TEST_F(TwoClientsSyncTest, PagesDownloadedOnDemandAndEditedOfflineOnBothEndWithEveryRunOnce)
{
    const QList<OfflineEditCase> cases = offlineEditCases();
    SyncRig &a = client(QStringLiteral("ClientA"));
    const Story story = a.addStory(QStringLiteral("Shared"));
    QList<Page> pages;
    for (const OfflineEditCase &c : cases)
        pages.append(a.addPage(story.id, QString::fromLatin1(c.name), c.base));
    ASSERT_TRUE(a.syncRound());

    SyncRig &b = client(QStringLiteral("ClientB"));
    FetchPageUseCase download(std::shared_ptr<PageReposity>(&b.pages(), [](PageReposity *) {}));
    for (const Page &p : pages) {
        ASSERT_EQ(b.page(p.id)->syncStatus, SyncItemStatus::onDemand);
        ASSERT_TRUE(awaitTask(download.call(p.id)).success);
        ASSERT_EQ(b.page(p.id)->content, p.content);
    }

    ASSERT_NO_FATAL_FAILURE(editOfflineOnBoth(*connectivity, a, b, cases, pages));
    ASSERT_TRUE(a.cycle());
    ASSERT_TRUE(b.cycle());
    connectivity->setConnected(true);
    ASSERT_TRUE(b.syncRound());
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    expectOneTextHoldingEveryLine(a, b, servicePages(), cases, pages);
}

// A client signed out with an edit it had not sent; the other went on writing. Signing in
// again runs the first synchronisation, which merges instead of replacing, and the
// merge reaches the service and the other client.
TEST_F(TwoClientsSyncTest, TheFirstSyncAfterSigningInAgainMergesAnUnsentEdit)
{
    SyncRig &a = client(QStringLiteral("ClientA"));
    SyncRig &b = client(QStringLiteral("ClientB"));
    const Story story = a.addStory(QStringLiteral("Shared"));
    const Page page = a.addPage(story.id, QStringLiteral("Draft"), QStringLiteral("first words"));
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());

    a.stopSchedule();
    ASSERT_TRUE(a.editPage(page.id, QStringLiteral("Draft"), QStringLiteral("first words\nwritten by A")));
    ASSERT_TRUE(b.editPage(page.id, QStringLiteral("Draft"), QStringLiteral("first words\nwritten by B")));
    ASSERT_TRUE(b.syncRound());

    ASSERT_TRUE(a.signIn(kAccount, kPassword));
    ASSERT_EQ(a.firstSync(false), SyncStatus::firstSyncFinished);
    const QString merged = QStringLiteral("first words\nwritten by A\nwritten by B");
    EXPECT_EQ(a.page(page.id)->content, merged);
    EXPECT_EQ(a.page(page.id)->syncStatus, SyncItemStatus::updated);

    ASSERT_TRUE(a.startSchedule());
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    EXPECT_EQ(servicePages().value(page.id).value("content").toString(), merged);
    EXPECT_EQ(b.page(page.id)->content, merged);
    EXPECT_EQ(a.countOf(SyncStatus::error) + b.countOf(SyncStatus::error), 0);
}

TEST_F(TwoClientsSyncTest, PullAndPushForAnotherUserThanTheConnectedOneNeverLeaveTheClient)
{
    const QJsonObject other = TestServerControl(server).createUser(
        QJsonObject{{"username", "someone else"}, {"password", "another password"}});
    const QString otherId = other.value("user").toObject().value("_id").toString();
    SyncRig &a = client(QStringLiteral("ClientA"));
    const Story story = a.addStory(QStringLiteral("Private"));
    const Page page = a.addPage(story.id, QStringLiteral("Mine"), QStringLiteral("not for anyone else"));
    control.del("/__test/sync/events");

    // Steps of a session of another user (left over after a switch of accounts).
    awaitTask(a.syncReposity().pull(0, QStringLiteral("1.0.0"), otherId));
    awaitTask(a.syncReposity().push(0, SyncChange<Notebook>{}, SyncChange<Page>{.created = {page}}, SyncChange<Story>{},
                                    otherId));
    runFor(500);

    // The connection is up, and nothing of the two reached it.
    ASSERT_EQ(control.liveConnections().size(), 1);
    EXPECT_EQ(control.liveConnections()[0].toObject().value("userId").toString(), a.userId());
    EXPECT_TRUE(control.events("pull").isEmpty());
    EXPECT_TRUE(control.events("push").isEmpty());
    EXPECT_TRUE(control.data(otherId).value("pages").toArray().isEmpty());
    EXPECT_FALSE(servicePages().contains(page.id));
}

// Pages both clients rename while apart: titles that merge cleanly and titles that do not.
struct TitleCase {
    const char *name;
    QString base;
    QString onA;
    QString onB;
    std::optional<QString> merged; // the title both end on, when the two merge cleanly
};

const QList<TitleCase> titleCases{
    {"apart", QStringLiteral("Chapter one"), QStringLiteral("The storm"), QStringLiteral("Night falls"), std::nullopt},
    {"merging", QStringLiteral("The road"), QStringLiteral("The long road"), QStringLiteral("The road home"),
     QStringLiteral("The long road home")},
};

QStringList TwoClientsSyncTest::pushedPageIds()
{
    QStringList ids;
    for (const QJsonValue &e : control.events("push")) {
        const QJsonObject changes =
            QJsonDocument::fromJson(e.toObject().value("data").toObject().value("changes").toString().toUtf8())
                .object()
                .value("pages")
                .toObject();
        for (const char *list : {"created", "updated"})
            for (const QJsonValue &page : changes.value(QLatin1String(list)).toArray())
                ids.append(page.toObject().value("_id").toString());
    }
    return ids;
}

bool hasVersionTitled(SyncRig &rig, const QString &pageId, const QString &title)
{
    const QList<PageVersion> versions = awaitTask(rig.pages().getVersionList(pageId)).data.value_or(QList<PageVersion>());
    return std::any_of(versions.cbegin(), versions.cend(), [&](const PageVersion &v) { return v.title == title; });
}

// Both clients rename the cases' pages while the service is out of reach and come back,
// in turn (A first) or in step (both pull before either pushes). Titles that merge
// cleanly end as the merge; two that do not end as one of them on both clients and the
// service, and the client whose author's title was not taken keeps it as a version of
// the page and is told (what the open page's "kept as a version" notice follows). Then
// nothing goes out again and again, and a rename made later on either side reaches the
// other.
void TwoClientsSyncTest::renameApartAndComeBack(bool inStep)
{
    SyncRig &a = client(QStringLiteral("ClientA"));
    SyncRig &b = client(QStringLiteral("ClientB"));
    const Story story = a.addStory(QStringLiteral("Shared"));
    const QString text = QStringLiteral("The same words on both.");
    QList<Page> pages;
    for (const TitleCase &c : titleCases)
        pages.append(a.addPage(story.id, c.base, text));
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());

    QList<PulledPage> toldA;
    QList<PulledPage> toldB;
    const auto listenA = a.schedule().pulledPages().listen([&](const PulledPage &p) { toldA.append(p); });
    const auto listenB = b.schedule().pulledPages().listen([&](const PulledPage &p) { toldB.append(p); });

    connectivity->setConnected(false);
    for (qsizetype i = 0; i < titleCases.size(); ++i) {
        ASSERT_TRUE(a.editPage(pages[i].id, titleCases[i].onA, text));
        ASSERT_TRUE(b.editPage(pages[i].id, titleCases[i].onB, text));
    }
    ASSERT_TRUE(a.cycle());
    ASSERT_TRUE(b.cycle());
    connectivity->setConnected(true);
    if (inStep) {
        ASSERT_TRUE(a.cycle()); // rotation: both logs ready to pull
        ASSERT_TRUE(b.cycle());
        ASSERT_TRUE(tickInStep(a, b));
    }
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(a.syncRound());
        ASSERT_TRUE(b.syncRound());
    }

    const QHash<QString, QJsonObject> onService = servicePages();
    for (qsizetype i = 0; i < titleCases.size(); ++i) {
        const TitleCase &c = titleCases[i];
        SCOPED_TRACE(c.name);
        const QString id = pages[i].id;
        const QString onA = a.page(id)->title;
        EXPECT_EQ(b.page(id)->title.toStdString(), onA.toStdString());
        EXPECT_EQ(onService.value(id).value("title").toString().toStdString(), onA.toStdString());
        EXPECT_EQ(a.page(id)->content, text);
        EXPECT_EQ(b.page(id)->content, text);
        if (c.merged) {
            EXPECT_EQ(onA.toStdString(), c.merged->toStdString());
            continue;
        }
        ASSERT_TRUE(onA == c.onA || onA == c.onB) << onA.toStdString();
        SyncRig &notTaken = onA == c.onA ? b : a;
        const QString lost = onA == c.onA ? c.onB : c.onA;
        EXPECT_TRUE(hasVersionTitled(notTaken, id, lost)) << lost.toStdString();
        const QList<PulledPage> &told = &notTaken == &a ? toldA : toldB;
        EXPECT_TRUE(std::any_of(told.cbegin(), told.cend(), [&](const PulledPage &p) { return p.id == id && p.keptLocal; }));
    }

    // In step now: a round on each sends none of the pages again.
    control.del("/__test/sync/events");
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    const QStringList pushedAgain = pushedPageIds();
    for (qsizetype i = 0; i < titleCases.size(); ++i) {
        SCOPED_TRACE(titleCases[i].name);
        EXPECT_FALSE(pushedAgain.contains(pages[i].id));
        EXPECT_EQ(a.page(pages[i].id)->syncStatus, SyncItemStatus::synced);
        EXPECT_EQ(b.page(pages[i].id)->syncStatus, SyncItemStatus::synced);
    }

    // A later rename on either side reaches the other.
    for (qsizetype i = 0; i < titleCases.size(); ++i)
        ASSERT_TRUE(b.editPage(pages[i].id, QStringLiteral("Renamed on B %1").arg(i), text));
    ASSERT_TRUE(b.syncRound());
    ASSERT_TRUE(a.syncRound());
    for (qsizetype i = 0; i < titleCases.size(); ++i) {
        EXPECT_EQ(a.page(pages[i].id)->title.toStdString(), QStringLiteral("Renamed on B %1").arg(i).toStdString());
        ASSERT_TRUE(a.editPage(pages[i].id, QStringLiteral("Renamed on A %1").arg(i), text));
    }
    ASSERT_TRUE(a.syncRound());
    ASSERT_TRUE(b.syncRound());
    for (qsizetype i = 0; i < titleCases.size(); ++i)
        EXPECT_EQ(b.page(pages[i].id)->title.toStdString(), QStringLiteral("Renamed on A %1").arg(i).toStdString());
    EXPECT_EQ(a.countOf(SyncStatus::error) + b.countOf(SyncStatus::error), 0);
}

TEST_F(TwoClientsSyncTest, APageRenamedOnBothWhileApartEndsOnOneTitleWhenTheyComeBackInTurn)
{
    renameApartAndComeBack(false);
}

TEST_F(TwoClientsSyncTest, APageRenamedOnBothWhileApartEndsOnOneTitleWhenTheyComeBackInStep)
{
    renameApartAndComeBack(true);
}

} // namespace
