#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QAbstractButton;
class LoadingTextButton;

// The emoji catalogue: our own list (":/emoji/emoji.json"), grouped by category.
struct EmojiCategory {
    QString id;
    QString icon;
    QStringList emojis;
};
const std::vector<EmojiCategory> &emojiCatalogue();

// The recently chosen emojis, newest first, at most `limit`, shared by every picker of
// the process.
class RecentEmojis {
public:
    static constexpr int limit = 28;
    static QStringList list();
    static void add(const QString &emoji);
    static void clear();
};

// A grid of emojis, `columns` wide, each drawn at `emojiSize` in a cell of the width's
// share; a click reports the emoji.
class EmojiGrid : public QWidget {
    Q_OBJECT

public:
    EmojiGrid(QStringList emojis, int columns, int emojiSize, QWidget *parent = nullptr);

    const QStringList &emojis() const { return emojis_; }
    void setEmojis(QStringList emojis);
    QRect cellRect(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(const QString &emoji);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    int cellSize(int width) const;
    int indexAt(QPoint pos) const;
    QStringList emojis_;
    int columns_;
    int emojiSize_;
    int hovered_ = -1;
};

// A picker over the catalogue: a row of category tabs (recent first) above the grid of
// the chosen category. It opens on the recent category.
class EmojiPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int columns = 7;
    static constexpr int emojiSize = 24;

    explicit EmojiPicker(int size = 348, QWidget *parent = nullptr);

    int currentCategory() const { return current_; }  // 0: recent, then the catalogue's
    void showCategory(int index);
    EmojiGrid *grid(int index) const;
    QLabel *noRecentLabel() const { return noRecent_; }
    QAbstractButton *categoryTab(int index) const;

Q_SIGNALS:
    void emojiSelected(const QString &emoji);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refreshRecent();
    QList<QAbstractButton *> tabs_;
    QList<EmojiGrid *> grids_;
    QStackedWidget *pages_;
    QStackedWidget *recentPage_;
    QLabel *noRecent_;
    QWidget *indicator_;
    int current_ = 0;
};

// The dialog the emoji field opens: the picker and, under it at the right, `close`.
class EmojiPickerDialog : public QWidget {
    Q_OBJECT

public:
    EmojiPickerDialog(int pickerSize, std::function<void(const QString &)> onChosen, QWidget *parent = nullptr);

    EmojiPicker *picker() const { return picker_; }
    LoadingTextButton *closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    EmojiPicker *picker_;
    LoadingTextButton *close_;
};

// Emojis drawn with the colour emoji font first.
QFont emojiFont(int pixelSize);
