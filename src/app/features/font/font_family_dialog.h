#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>

class FontCubit;
class LoadingIndicator;
class ProfileAccess;
class QNetworkAccessManager;
class QScrollArea;
class QTimer;
class QVBoxLayout;

// One row of the font list.
struct FontListRow {
    QString key;
    QString name;
    bool isAvailable = false;
    bool isLocal = false;
};

// One font of the list: the chosen mark, the name with what a tap does, and a preview
// (the sample text, or the font host's picture for a font to download). A press held
// for half a second is a long press and no tap.
class FontListItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int rowHeight = 56;
    static constexpr int longPressMs = 500;

    FontListItem(FontListRow row, bool chosen, QWidget *parent = nullptr);

    const FontListRow &row() const { return row_; }
    bool isChosen() const { return chosen_; }
    // The text after the name: what the row is or what a tap on it does.
    QString statusText() const;
    QColor nameColor() const;
    QColor statusColor() const;
    void setPreview(QImage picture);
    // What a held press does (also how tests hold one).
    void longPress();

    QSize sizeHint() const override;

Q_SIGNALS:
    void longPressed();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    FontListRow row_;
    bool chosen_;
    QImage preview_;
    QTimer *holdTimer_;
    bool heldLong_ = false;
};

// The body of the font family dialog: "system" and every font of the table, each with
// whether it can be used now. A tap chooses an available font, imports the custom one
// or downloads another; a long press on the imported font imports a new file.
// `onChosen` gets the key, then the dialog closes.
class FontFamilyDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int listDelayMs = 300;
    static constexpr int importToastDelayMs = 500;
    static constexpr int downloadDoneDelayMs = 2000;

    FontFamilyDialog(FontCubit *fonts, ProfileAccess *profile, std::function<void(QString key)> onChosen,
                     QWidget *parent = nullptr);

    // The dialog titled `fontFamily` around the body, to show with StyledDialog::show.
    static QWidget *dialog(FontCubit *fonts, ProfileAccess *profile, std::function<void(QString key)> onChosen);

    const QString &chosenKey() const { return chosenKey_; }
    bool isLoading() const { return loading_; }
    QList<FontListItem *> items() const;
    FontListItem *item(const QString &key) const;
    // Makes the rows again (what a build of the dialog does).
    void rebuild();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> initList(quint64 generation);
    void showRows(const QList<FontListRow> &rows);
    void tapped(const FontListRow &row);
    void longPressed(const FontListRow &row);
    QCoro::Task<void> choose(QString key);
    void save(const QString &key);
    QCoro::Task<void> importFont();
    void confirmDownload(const QString &key);
    QCoro::Task<void> loadFont(QString key);
    void fetchPreview(FontListItem *item);

    FontCubit *fonts_;
    std::function<void(QString)> onChosen_;
    QString chosenKey_ = QStringLiteral("system");
    LoadingIndicator *indicator_;
    QScrollArea *scroll_;
    QWidget *list_;
    QVBoxLayout *column_;
    QList<FontListItem *> items_;
    QNetworkAccessManager *network_ = nullptr;
    quint64 generation_ = 0;
    bool loading_ = false;
};
