// What a user's bare Qt Widgets window costs, for the start-up and typing comparisons:
// a program of its own that links Qt Widgets only (no Velumark library, none of its
// static initialisers), started the way the benchmarks start Velumark.
//
//   velumark_bare_qt window         a 400x520 window; prints "painted" once it has
//                                   painted, then exits
//   velumark_bare_qt text FILE      a QTextEdit with FILE (UTF-8) as plain text; prints
//                                   "painted" once the text has painted, then exits
//   velumark_bare_qt editor FILE    a QTextEdit with FILE laid out as Velumark's editor
//                                   lays out a page (its fonts, 16 px, line height 200%,
//                                   no margins), the caret at the end; prints "ready"
//                                   once the text has painted and stays open to be typed
//                                   into (closed by the window manager's close request)
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Once this turn of the event loop ends (the frame is on screen): prints `line`, and
// ends the process at once unless it is to stay.
void reportPainted(const char *line, bool stay)
{
    QTimer::singleShot(0, [line, stay] {
        std::fputs(line, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        if (!stay)
            std::_Exit(0);
    });
}

class FirstPaint : public QObject {
public:
    // Watches paints of `watched` (a window, or a text field's viewport).
    FirstPaint(QWidget *watched, const char *line, bool stay) : watched_(watched), line_(line), stay_(stay)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == watched_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            reportPainted(line_, stay_);
        }
        return false;
    }

private:
    QWidget *watched_;
    const char *line_;
    bool stay_;
    bool seen_ = false;
};

QString readText(const char *path)
{
    QFile in(QString::fromLocal8Bit(path));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "velumark_bare_qt: cannot read %s\n", path);
        std::exit(1);
    }
    return QString::fromUtf8(in.readAll());
}

int window(QApplication &app)
{
    QWidget window;
    window.resize(400, 520);
    FirstPaint watch(&window, "painted", false);
    window.show();
    return app.exec();
}

int text(QApplication &app, const char *path)
{
    QTextEdit window;
    window.setPlainText(readText(path));
    window.resize(1042, 640);
    FirstPaint watch(window.viewport(), "painted", false);
    window.show();
    return app.exec();
}

int editor(QApplication &app, const char *path)
{
    QTextEdit window;
    window.setWindowTitle(QStringLiteral("bare-editor"));
    window.setAcceptRichText(false);
    window.setFrameShape(QFrame::NoFrame);
    QFont font = window.font();
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(16);
    window.setFont(font);
    window.document()->setDefaultFont(font);
    window.document()->setDocumentMargin(0);
    QString content = readText(path);
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor(window.document());
    QTextBlockFormat format;
    format.setLineHeight(2.0 * font.pixelSize(), QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(format);
    cursor.insertText(content);
    window.document()->clearUndoRedoStacks();
    cursor.movePosition(QTextCursor::End);
    window.setTextCursor(cursor);
    window.resize(1042, 640);
    FirstPaint watch(window.viewport(), "ready", true);
    window.show();
    window.setFocus();
    window.ensureCursorVisible();
    return app.exec();
}

int usage()
{
    std::fputs("usage: velumark_bare_qt window | text FILE | editor FILE\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    QApplication app(argc, argv);
    if (std::strcmp(argv[1], "window") == 0)
        return window(app);
    if (argc >= 3 && std::strcmp(argv[1], "text") == 0)
        return text(app, argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "editor") == 0)
        return editor(app, argv[2]);
    return usage();
}
