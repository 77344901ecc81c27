#pragma once

#include "app/features/writing/widgets/page_tree_view/tree/tree_controller.h"
#include "domain/core/data_response.h"
#include "domain/core/enums.h"

#include <QCoroTask>
#include <QString>
#include <functional>

class PageTreeBloc;
class WritingBloc;

// What the page tree reads from the rest of the application, looked up once when the
// tree is made (tests give their own).
struct PageTreeEnvironment {
    std::function<QString()> signedInUserId;
    std::function<QString()> defaultNotebookName; // the profile's DesktopSetting value; "" when none
    std::function<bool()> isOnline; // the cached connectivity flag
    std::function<bool()> marathonInProgress;
};

// Shared by the tree view, its notebook header and its story rows: the holders, the
// environment, and the controller of the tree's current build (replaced on every build;
// the reference stays valid for the view's life).
struct PageTreeContext {
    PageTreeBloc *pageTree = nullptr;
    WritingBloc *writing = nullptr;
    PageTreeEnvironment environment;
    const TreeController *controller = nullptr;

    QString userId() const { return environment.signedInUserId ? environment.signedInUserId() : QString(); }
    bool online() const { return !environment.isOnline || environment.isOnline(); }
    bool marathonRunning() const { return environment.marathonInProgress && environment.marathonInProgress(); }
    const TreeController &tree() const { return *controller; }
};
