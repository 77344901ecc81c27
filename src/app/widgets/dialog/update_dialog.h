#pragma once

#include "app/widgets/overlay/dialog_surface.h"

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QTextBrowser;
class LoadingTextButton;
class StyledElevatedButton;

// Offers a newer desktop version: its release notes, the choice to skip that version,
// to close, and a download link that opens in the browser (the dialog stays open).
// The notes are shown by the view `makeNotes` gives for a markdown text (the program's
// markdown render, with its rules for pictures and links), in an area that scrolls.
class UpdateDialog : public DialogSurface {
    Q_OBJECT

public:
    using NotesView = std::function<QTextBrowser *(const QString &markdown)>;

    static constexpr int dialogWidth = 640;
    static constexpr int notesMinHeight = 200;
    static constexpr int notesMaxHeight = 300;

    // `onDismissVersion` stores `version` as the one not to offer again.
    UpdateDialog(QString version, QString content, QString windowsDownloadUrl,
                 std::function<void(QString version)> onDismissVersion, NotesView makeNotes,
                 QWidget *parent = nullptr);

    const QString &version() const { return version_; }
    const QString &content() const { return content_; }
    const QString &windowsDownloadUrl() const { return windowsDownloadUrl_; }

    // The notes as rendered, and the area they scroll in.
    QTextBrowser *notes() const { return notes_; }
    QScrollArea *notesArea() const { return notesArea_; }
    QAbstractButton *dismissButton() const;
    QAbstractButton *closeButton() const;
    QAbstractButton *downloadButton() const;

    QSize sizeHint() const override;

protected:
    void retranslate() override;

private:
    void renderNotes();
    void download();

    QString version_;
    QString content_;
    QString windowsDownloadUrl_;
    std::function<void(QString)> onDismissVersion_;
    NotesView makeNotes_;
    QLabel *heading_;
    QLabel *versionLabel_;
    QScrollArea *notesArea_;
    QTextBrowser *notes_ = nullptr;
    LoadingTextButton *dismiss_;
    LoadingTextButton *close_;
    StyledElevatedButton *download_;
};
