#pragma once

#include <QList>
#include <functional>
#include <QString>

struct TrayMenuItem;

// What the caption buttons, the move bar, the tray and the shortcuts do to the window.
namespace WindowActions {

// Restores a minimised window, else minimises it.
void minimizeOrRestore();
// Restores a maximised window, else maximises it.
void maximizeOrRestore();
void showAndFocus();
// The close button: "close" (or a profile without desktop settings) closes the window,
// which ends the program; any other choice hides the window to the tray, created by
// `createTray` first. Without a tray host the window is minimised instead, so that it
// stays reachable.
void closeWindow(const std::function<void()> &createTray);
// Ends the program with status 0 once the open page's pending save and the queued
// profile saves are written (bounded).
void exitApp();

// The tray menu in the current language.
QList<TrayMenuItem> trayMenu();
// The tray icon of this platform.
QString trayIconAsset();

} // namespace WindowActions
