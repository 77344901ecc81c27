#pragma once

#include <QUrl>

// Opens an http, https or mailto link in the user's programs. When the system takes
// the link but cannot open it (no browser or mail program), a failure toast says so;
// a link of any other scheme is refused without a word (the launcher logs it).
// Answers whether the link was opened.
bool openLink(const QUrl &url);
