#pragma once

#include <QString>

// The data folder: the whole home of one account on this machine (the store, the
// preferences file, the lock, crash reports, downloads; the credential entries are
// named after it). One program runs per folder.
class DataFolder {
public:
    DataFolder() = delete;

    // The folder VELUMARK_DATA_DIR names, else the platform's application data location
    // (QStandardPaths::AppLocalDataLocation, ~/.local/share/Velumark on Linux); an
    // absolute path with the platform's separators.
    static QString chosen();
    // The platform's application data location alone.
    static QString defaultPath();
    // Whether the path is the default folder (also when VELUMARK_DATA_DIR names it).
    static bool isDefault(const QString &path);

    // Creates the folder when missing and checks that files can be made in it. Answers
    // why it cannot be the program's home ("" when it can), e.g. "Permission denied" or
    // "/home/ada/notes is a file, not a folder".
    static QString prepare(const QString &path);

    // The preferences file of the folder.
    static QString preferencesFile(const QString &path);
    // A stable name of the folder for the credential entries: 16 hexadecimal digits of
    // the SHA-256 of its canonical path (the same folder reached through a link, or
    // written with a trailing separator, gives the same name).
    static QString credentialScope(const QString &path);
};
