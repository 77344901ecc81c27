#pragma once

#include "app/widgets/overlay/dialog_surface.h"

#include <functional>

class QAbstractButton;
class QLabel;
class QTextBrowser;
class LoadingTextButton;
class StyledElevatedButton;

// Offers a newer desktop version: its release notes, the choice to skip that version,
// to close, and a download link that opens in the browser (the dialog stays open).
class UpdateDialog : public DialogSurface {
    Q_OBJECT

public:
    static constexpr int dialogWidth = 640;
    static constexpr int notesMinHeight = 200;
    static constexpr int notesMaxHeight = 300;

    // `onDismissVersion` stores `version` as the one not to offer again.
    UpdateDialog(QString version, QString content, QString windowsDownloadUrl,
                 std::function<void(QString version)> onDismissVersion, QWidget *parent = nullptr);

    const QString &version() const { return version_; }
    const QString &content() const { return content_; }
    const QString &windowsDownloadUrl() const { return windowsDownloadUrl_; }

    QTextBrowser *notes() const { return notes_; }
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
    QLabel *heading_;
    QLabel *versionLabel_;
    QTextBrowser *notes_;
    LoadingTextButton *dismiss_;
    LoadingTextButton *close_;
    StyledElevatedButton *download_;
};
