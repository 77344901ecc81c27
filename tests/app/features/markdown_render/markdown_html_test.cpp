// What the preview makes of markdown: GitHub Flavored Markdown in cmark-gfm's safe mode
// plus our tag links and emoji, in the HTML the text browser shows.
#include "app/features/markdown_render/markdown_html.h"

#include "app/core/theme/default_theme.h"
#include "app/features/markdown_render/markdown_css.h"
#include "app/features/markdown_render/markdown_links.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <functional>

namespace {

struct HtmlCase {
    const char *name;
    const char *markdown;
    std::vector<const char *> present;  // each must appear in the HTML
    std::vector<const char *> absent;   // none may
};

const QString fallback = QStringLiteral("<img src=\"qrc:/assets/imgs/ginger-cat-sleep.png\" height=\"100\"");

}  // namespace

TEST(MarkdownHtml, RendersEachSyntaxAsThePreviewShowsIt)
{
    const HtmlCase cases[] = {
        {"a hash and a word is a tag link", "see #plot here",
         {"<p>see <a href=\"$$plot\">#plot</a> here</p>"}, {}},
        {"a tag ends at a space, a hash or the line's end", "#one#two end",
         {"<a href=\"$$one\">#one</a><a href=\"$$two\">#two</a> end"}, {}},
        {"a tag in another script", "#人物 出场", {">#人物</a> 出场"}, {"<h1>"}},
        {"a hash and a space opening a line is a heading", "# Chapter one", {"<h1>Chapter one</h1>"}, {"$$"}},
        {"a lone hash and a space is text", "a # b", {"<p>a # b</p>"}, {"<a"}},
        {"two hashes: a plain hash, then a tag", "##tag", {"<p>#<a href=\"$$tag\">#tag</a></p>"}, {"<h2>"}},
        {"a tag inside a code span stays code", "`#tag`", {"<code>#tag</code>"}, {"$$"}},
        {"a tag inside a link's text is not a second link", "[see #tag now](https://example.com)",
         {"<a href=\"https://example.com\">see #tag now</a>"}, {"$$"}},
        {"an escaped hash is no tag", "\\#notatag", {"<p>#notatag</p>"}, {"$$"}},
        {"a tag may hold markup characters up to a space", "#a*b* c", {"<a href=\"$$a*b*\">#a*b*</a> c"}, {"<em>"}},
        {"two lines of a paragraph keep their break", "first\nsecond", {"<p>first<br />\nsecond</p>"}, {}},
        {"a blank line makes two paragraphs", "first\n\nsecond", {"<p>first</p>\n<p>second</p>"}, {"<br"}},
        {"underscores inside a word stay text", "snake_case_name", {"<p>snake_case_name</p>"}, {"<em>"}},
        {"underscores around a word are emphasis", "an _old_ book", {"<p>an <em>old</em> book</p>"}, {}},
        {"two tildes strike", "~~gone~~", {"<s>gone</s>"}, {"~~"}},
        {"one tilde is text", "~kept~", {"<p>~kept~</p>"}, {"<s>", "<del>"}},
        {"an https picture is kept and centred", "![cat](https://example.com/cat.png)",
         {"<p align=\"center\"><img src=\"https://example.com/cat.png\" alt=\"cat\" />"}, {"ginger-cat"}},
        {"an http picture is kept", "![cat](http://example.com/cat.png)", {"src=\"http://example.com/cat.png\""}, {}},
        {"a relative picture gives the fallback", "![cat](pics/cat.png)", {}, {"pics/cat.png"}},
        {"a file picture gives the fallback", "![cat](file:///etc/passwd)", {}, {"/etc/passwd"}},
        {"a known shortcode is its emoji", "done :tada: :+1:", {"<p>done 🎉 👍</p>"}, {":tada:"}},
        {"an unknown shortcode stays text", ":not_an_emoji: :smile:", {":not_an_emoji: 😄"}, {}},
        {"a shortcode inside code stays text", "`:tada:`", {"<code>:tada:</code>"}, {"🎉"}},
        {"raw HTML shows as its text", "<script>alert(1)</script>\n\n<b onclick=\"x()\">bold</b>",
         {"<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>", "<p>&lt;b onclick=&quot;x()&quot;&gt;bold&lt;/b&gt;</p>"},
         {"<script", "<b ", "omitted", "<!--"}},
        {"a paragraph opened by a tag keeps its words", "<note>\nkept words\n</note>",
         {"<p>&lt;note&gt;<br />\nkept words<br />\n&lt;/note&gt;</p>"}, {"<note", "omitted"}},
        {"a div block is text too", "<div>\nsaid\n</div>\n\nnext", {"<p>&lt;div&gt;<br />\nsaid<br />\n&lt;/div&gt;</p>\n<p>next</p>"}, {"<div"}},
        {"a tag inside a sentence stays", "say <hello> there", {"<p>say &lt;hello&gt; there</p>"}, {"<hello"}},
        {"the words around inline markup stay apart", "a <b>c</b> d", {"<p>a &lt;b&gt;c&lt;/b&gt; d</p>"}, {"<b>"}},
        {"a script link is text", "[x](javascript:alert(1))", {"<p>x</p>"}, {"<a", "javascript"}},
        {"an ftp autolink is text", "see ftp://example.com/file now", {"<p>see ftp://example.com/file now</p>"}, {"<a"}},
        {"a relative link is text", "[notes](chapter.md)", {"<p>notes</p>"}, {"<a"}},
        {"a mail address is a link", "write someone@example.com", {"<a href=\"mailto:someone@example.com\">"}, {}},
        {"a www address is a link", "at www.example.com today", {"<a href=\"http://www.example.com\">"}, {}},
        {"a link with an encoded space is a link", "[x](https://example.com/a%20b)",
         {"<a href=\"https://example.com/a%20b\">x</a>"}, {}},
        {"a port, a query and a fragment", "[x](https://example.com:8080/a?b=c#d)",
         {"<a href=\"https://example.com:8080/a?b=c#d\">x</a>"}, {}},
        {"an upper-case scheme is a link", "[x](HTTPS://example.com/)", {"<a href=\"HTTPS://example.com/\">x</a>"}, {}},
        {"a stray percent sign is a link", "[x](https://example.com/%zz)", {"<a href=\"https://example.com/%zz\">x</a>"}, {}},
        {"an address without a host is text", "[x](https://)", {"<p>x</p>"}, {"<a"}},
        {"a picture from a host beyond ASCII is kept", "![p](https://例子.com/p.png)", {"<img src=\"https://"}, {"ginger-cat"}},
        {"a web address becomes a link", "see https://example.com/a now",
         {"<a href=\"https://example.com/a\">https://example.com/a</a>"}, {}},
        {"a table", "| a | b |\n|---|:-:|\n| 1 | 2 |",
         {"<table class=\"grid\"", "<th>a</th>", "<td align=\"center\">2</td>"}, {"<table>"}},
        {"a quote is an indented block, no table", "> quoted\n>\n> > inner", {"<blockquote>\n<p>quoted</p>\n<blockquote>\n<p>inner</p>\n</blockquote>\n</blockquote>"}, {"<table"}},
        {"a code block in a quote is the one table", "> ```\n> x\n> ```",
         {"<blockquote>\n<table class=\"codeblock\""}, {"<table class=\"quote"}},
        {"a code block sits in its own filled cell", "```cpp\nint x = 1 < 2;\n```",
         {"<td class=\"codeblock\"><pre><code class=\"language-cpp\">int x = 1 &lt; 2;\n</code></pre></td>"}, {}},
    };
    for (const HtmlCase &c : cases) {
        const QString html = markdown_html::render(QString::fromUtf8(c.markdown));
        for (const char *part : c.present)
            EXPECT_TRUE(html.contains(QString::fromUtf8(part))) << c.name << "\nmissing: " << part << "\nin: "
                                                                << html.toStdString();
        for (const char *part : c.absent)
            EXPECT_FALSE(html.contains(QString::fromUtf8(part))) << c.name << "\nunexpected: " << part
                                                                 << "\nin: " << html.toStdString();
    }
}

TEST(MarkdownHtml, PicturesThatMayNotLoadShowTheFallbackAtItsHeight)
{
    for (const char *address : {"pics/cat.png", "/home/me/cat.png", "file:///etc/passwd", "qrc:/icons/close.svg",
                                "ftp://example.com/cat.png", "data:image/png;base64,AAAA"}) {
        const QString html = markdown_html::render(QStringLiteral("![cat](%1)").arg(QLatin1String(address)));
        EXPECT_TRUE(html.contains(fallback)) << address << ": " << html.toStdString();
        EXPECT_TRUE(html.contains(QLatin1String("<p align=\"center\">"))) << address;
    }
}

TEST(MarkdownHtml, EmptyAndPlainTextsRenderWithoutSurprises)
{
    EXPECT_EQ(markdown_html::render(QString()), QString());
    EXPECT_EQ(markdown_html::render(QStringLiteral("plain words")), QStringLiteral("<p>plain words</p>\n"));
    // Text that looks like our markup but is escaped stays text.
    const QString html = markdown_html::render(QStringLiteral("&lt;blockquote&gt; `<pre>`"));
    EXPECT_TRUE(html.contains(QLatin1String("&lt;blockquote&gt;"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("<code>&lt;pre&gt;</code>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("quote-bar"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("codeblock"))) << html.toStdString();
}

// E-mail style quoting: each level is one more indent (up to the deepest drawn), never a
// table inside a table, whose layout time doubles per level.
TEST(MarkdownHtml, DeeplyNestedQuotesAreIndentsCappedAtTheDeepestDrawn)
{
    const QString markdown = QString(QStringLiteral("> ")).repeated(40) + QStringLiteral("the reply");
    const QString html = markdown_html::render(markdown);
    EXPECT_EQ(html.count(QLatin1String("<blockquote>")), markdown_html::maxQuoteDepth);
    EXPECT_EQ(html.count(QLatin1String("</blockquote>")), markdown_html::maxQuoteDepth);
    EXPECT_TRUE(html.contains(QLatin1String("<p>the reply</p>")));
    EXPECT_FALSE(html.contains(QLatin1String("<table")));
}

// Our inline syntaxes read what they consume, not the rest of the paragraph: a 4 MiB
// paragraph of tags and colons takes about as long as cmark-gfm alone (the benchmark
// has the figure; the bound here only catches a return of the quadratic scan).
TEST(MarkdownHtml, AFourMegabyteParagraphOfTagsAndColonsRendersInProportion)
{
    const QString unit = QStringLiteral("#a :b: ");
    const auto timed = [&unit](qsizetype bytes, QString *html) {
        const QString markdown = unit.repeated(bytes / unit.size());
        QElapsedTimer clock;
        clock.start();
        *html = markdown_html::render(markdown);
        return clock.elapsed();
    };
    // Eight times the text takes about eight times as long; work growing with the square
    // of the paragraph would take sixty-four. The bound compares the two sizes on this
    // machine, whatever its speed or load (the benchmark carries the tight figure).
    QString small;
    const qint64 eighth = timed(512 * 1024, &small);
    QString html;
    const qint64 whole = timed(4 * 1024 * 1024, &html);
    EXPECT_LT(whole, 24 * eighth + 300) << "512 KiB: " << eighth << " ms, 4 MiB: " << whole << " ms";
    // Every tag a link and every unknown emoji name text (the long line in parts between them).
    EXPECT_EQ(html.count(QLatin1String("<a href=\"$$a\">#a</a>")), 4 * 1024 * 1024 / unit.size());
    EXPECT_EQ(html.count(QLatin1String(":b:")), 4 * 1024 * 1024 / unit.size());
}

// A view shows the first piece alone: between small blocks the pieces end between two
// of them, in a long quote between its blocks (the quote stays one), and together they
// are the whole HTML.
TEST(MarkdownHtml, PiecesEndBetweenBlocksAndMakeTheWhole)
{
    QString markdown;
    for (int i = 0; i < 300; ++i)
        markdown += QStringLiteral("Paragraph %1 with #tag and *emphasis*.\n\n").arg(i);
    for (int i = 0; i < 300; ++i)
        markdown += QStringLiteral("> quoted line %1\n>\n").arg(i);
    markdown += QStringLiteral("\nthe end");
    const QStringList pieces = markdown_html::renderPieces(markdown, 2048);
    ASSERT_GT(pieces.size(), 10);
    const QString whole = markdown_html::render(markdown);
    EXPECT_EQ(pieces.join(QString()), whole);
    EXPECT_EQ(whole.count(QLatin1String("<blockquote>")), 1) << "the long quote is one quote";
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        if (i + 1 < pieces.size()) {
            EXPECT_GE(piece.toUtf8().size(), 2048) << i;
            EXPECT_LT(piece.toUtf8().size(), 2048 + 200) << i << ": it ends at the first block's end after its size";
        }
        EXPECT_EQ(piece.count(QLatin1String("<p>")), piece.count(QLatin1String("</p>"))) << i;
    }
    EXPECT_TRUE(pieces.last().endsWith(QLatin1String("<p>the end</p>\n")));
    EXPECT_EQ(markdown_html::renderPieces(QString(), 2048), QStringList());
}

// A page that is one long block comes in pieces of about their size too, cut at the ends
// of its lines, rows or items, never inside a tag: each piece reads alone, and together
// they are the whole.
TEST(MarkdownHtml, ALongBlockIsCutIntoPiecesAtTheEndsOfItsLines)
{
    const auto repeated = [](const QString &head, const QString &line, int times) {
        QString text = head;
        for (int i = 0; i < times; ++i)
            text += line.arg(i);
        return text;
    };
    const struct {
        const char *name;
        QString markdown;
    } cases[] = {
        {"a paragraph of single lines", repeated({}, QStringLiteral("line %1 with a [link](https://example.com/%1 \"a title\")\n"), 3000)},
        {"a code block", repeated(QStringLiteral("```\n"), QStringLiteral("int line%1 = 1 < 2;\n"), 3000)},
        {"a list", repeated({}, QStringLiteral("- item %1 with *emphasis*\n"), 3000)},
        {"a table", repeated(QStringLiteral("| a | b |\n|---|---|\n"), QStringLiteral("| %1 | cell |\n"), 3000)},
        {"a quote", repeated({}, QStringLiteral("> quoted line %1\n"), 3000)},
        {"one line of words", QStringLiteral("word ").repeated(20000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList pieces = markdown_html::renderPieces(c.markdown, 4096);
        ASSERT_GT(pieces.size(), 5);
        EXPECT_EQ(pieces.join(QString()), markdown_html::render(c.markdown));
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            const QByteArray piece = pieces.at(i).toUtf8();
            EXPECT_GE(piece.size(), 4096) << i;
            EXPECT_LE(piece.size(), 2 * 4096 + 64) << i;
            // Ends outside a tag: its last "<", if any, is closed.
            EXPECT_TRUE(piece.lastIndexOf('<') < 0 || piece.lastIndexOf('>') > piece.lastIndexOf('<')) << i;
            EXPECT_TRUE(piece.endsWith('\n') || piece.endsWith(' ') || piece.endsWith('>')) << i;
        }
    }
}

namespace {

// The look's style sheet, as the view reads the HTML with.
QString markdownHtmlTestCss()
{
    return markdownCss(DefaultTheme().lightMarkdownStyleSheet({}), Qt::gray);
}

// The height of `html` read into a document of the view's width.
qreal markdownHtmlTestHeight(const QString &html)
{
    QTextDocument document;
    document.setDefaultStyleSheet(markdownHtmlTestCss());
    document.setDocumentMargin(0);
    document.setHtml(html);
    document.setTextWidth(500);
    return document.size().height();
}

}  // namespace

// Qt lays out a block, and a table, in one go, and reads a list in time growing with
// the square of its items: a long paragraph, code block, bullet list or table is
// written as parts of at most blockPartLines, one below the other, that look as the
// one block would (its height to the pixel; a cut table's columns line up).
TEST(MarkdownHtml, ALongBlockIsWrittenInPartsThatLookAsOne)
{
    constexpr int lines = 2 * markdown_html::blockPartLines + 50;
    QStringList words;
    for (int i = 0; i < lines; ++i)
        words << QStringLiteral("line %1 with <em>emphasis</em>").arg(i);
    QString paragraph;
    QString code;
    QString list;
    QString table = QStringLiteral("| line | text | state |\n|---|---|--:|\n");
    QString ordered;
    QString nested;
    QString inEmphasis = QStringLiteral("*");
    for (int i = 0; i < lines; ++i) {
        paragraph += QStringLiteral("line %1 with *emphasis*\n").arg(i);
        code += QStringLiteral("int line%1 = 1;\n").arg(i);
        list += QStringLiteral("- line %1 with *emphasis*\n").arg(i);
        table += QStringLiteral("| %1 | a cell | done |\n").arg(i);
        ordered += QStringLiteral("%1. line\n").arg(i + 1);
        nested += QStringLiteral("  - inner %1\n").arg(i);
        inEmphasis += QStringLiteral("emphasised line %1").arg(i) + QLatin1String(i + 1 < lines ? "\n" : "*");
    }
    QStringList codeLines;
    for (int i = 0; i < lines; ++i)
        codeLines << QStringLiteral("int line%1 = 1;").arg(i);
    QString listItems;
    for (const QString &w : words)
        listItems += QStringLiteral("<li>") + w + QStringLiteral("</li>\n");
    QString outerItems;
    for (int i = 0; i < lines; ++i)
        outerItems += QStringLiteral("- outer %1\n  - inner\n").arg(i);
    const struct {
        const char *name;
        QString markdown;
        const char *part;  // opens each part
        int parts;
        int unspaced;  // parts with no space below them
        QString asOne;  // the one block they stand for; empty: not compared
    } cases[] = {
        {"a paragraph of single lines", paragraph, "<p", 3, 2,
         QStringLiteral("<p>") + words.join(QStringLiteral("<br />\n")) + QStringLiteral("</p>\n")},
        {"a code block", QStringLiteral("```\n") + code + QStringLiteral("```\n"), "<table class=\"codeblock\"", 3, 2,
         QStringLiteral("<table class=\"codeblock\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td "
                        "class=\"codeblock\"><pre><code>") +
             codeLines.join(QLatin1Char('\n')) + QStringLiteral("\n</code></pre></td></tr></table>\n")},
        {"a bullet list", list, "<ul", 3, 2, QStringLiteral("<ul>\n") + listItems + QStringLiteral("</ul>\n")},
        {"a table", table, "<table class=\"grid\"", 3, 2, {}},
        {"an ordered list stays whole", ordered, "<ol", 1, 0, {}},
        {"a list's items are counted without those of the lists inside them",
         QStringLiteral("- outer\n") + nested + QStringLiteral("- second\n"), "<ul", 2, 0, {}},
        {"a list of items holding lists", outerItems, "<ul", 3 + lines, 2, {}},
        {"line breaks inside emphasis are not cut", inEmphasis, "<p><em>", 1, 0, {}},
        {"a paragraph at the bound stays whole", paragraph.section(QLatin1Char('\n'), 0, markdown_html::blockPartLines - 1),
         "<p", 1, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = markdown_html::render(c.markdown);
        EXPECT_EQ(html.count(QLatin1String(c.part)), c.parts) << html.left(600).toStdString();
        EXPECT_EQ(html.count(QLatin1String("margin-bottom:0px")), c.unspaced);
        if (!c.asOne.isEmpty())
            EXPECT_NEAR(markdownHtmlTestHeight(html), markdownHtmlTestHeight(c.asOne), 0.5);
    }

// The table: its head once, the rows all there, its columns one width in every part.
    const QString html = markdown_html::render(table);
    EXPECT_EQ(html.count(QLatin1String("<thead>")), 1);
    EXPECT_EQ(html.count(QLatin1String("<tr>")), lines + 1);
    EXPECT_EQ(html.count(QLatin1String("width=\"33%\"")), 3 * (lines + 1));
    QTextDocument document;
    document.setDefaultStyleSheet(markdownHtmlTestCss());
    document.setHtml(html);
    document.setTextWidth(500);
    // Where the cells of the row starting with `first` begin.
    const auto cellsOfRow = [&document](int row) {
        QList<QPointF> starts;
        const QString first = QString::number(row);
        for (QTextBlock block = document.begin(); block.isValid() && starts.isEmpty(); block = block.next())
            for (QTextBlock cell = block; block.text() == first && cell.isValid() && starts.size() < 3; cell = cell.next())
                starts << document.documentLayout()->blockBoundingRect(cell).topLeft();
        return starts;
    };
    const auto columns = [](const QList<QPointF> &cells) {
        QList<qreal> xs;
        for (const QPointF &cell : cells)
            xs << cell.x();
        return xs;
    };
    const QList<qreal> columnsFirst = columns(cellsOfRow(0));
    const QList<qreal> columnsLast = columns(cellsOfRow(lines - 1));
    ASSERT_EQ(columnsFirst.size(), 3);
    // The rows keep their pitch across a cut: the rule between two parts is one rule.
    const qreal pitch = cellsOfRow(1).value(0).y() - cellsOfRow(0).value(0).y();
    EXPECT_GT(pitch, 10);
    const int cut = markdown_html::blockPartLines;
    EXPECT_NEAR(cellsOfRow(cut).value(0).y() - cellsOfRow(cut - 1).value(0).y(), pitch, 0.5);
    EXPECT_EQ(columnsLast, columnsFirst) << "the last part's columns stand under the first's";
}

// A line of a paragraph much longer than a screen (a chapter pasted without its line
// breaks) is written as parts of its text, so Qt never lays out one block of it: cut
// after a space, or between two characters of a text without spaces, never inside an
// entity or a character; every character is still there, in order; a line within the
// bound stays whole.
TEST(MarkdownHtml, ALongLineIsWrittenInPartsOfItsText)
{
    const qsizetype bound = markdown_html::linePartBytes;
    const qsizetype longLine = markdown_html::longLineBytes;
    const struct {
        const char *name;
        QString markdown;
        QString text;  // what the document reads, without the parts' line ends
        int parts;      // at least
    } cases[] = {
        {"words", QStringLiteral("word and more ").repeated(20000), QStringLiteral("word and more ").repeated(20000).trimmed(), 12},
        // Chinese without spaces, with characters written as entities between them.
        {"characters and entities", QStringLiteral("雨下得很大&港口<一片>混乱\"。").repeated(10000),
         QStringLiteral("雨下得很大&港口<一片>混乱\"。").repeated(10000), 12},
        {"words between tag links", QStringLiteral("text #tag more ").repeated(20000),
         QStringLiteral("text #tag more ").repeated(20000).trimmed(), 12},
        {"a line within the bound", QStringLiteral("word ").repeated(int(longLine / 5) - 10),
         QStringLiteral("word ").repeated(int(longLine / 5) - 10).trimmed(), 1},
        // Only the long line of a paragraph is cut; its short lines stay as they are.
        {"a long line among short ones",
         QStringLiteral("short line\n").repeated(20) + QStringLiteral("word ").repeated(int(longLine)) +
             QStringLiteral("\nshort line").repeated(20),
         QStringLiteral("short line").repeated(20) + QStringLiteral("word ").repeated(int(longLine)).trimmed() +
             QStringLiteral("short line").repeated(20),
         int(5 * longLine / bound)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = markdown_html::render(c.markdown);
        EXPECT_FALSE(html.contains(QChar::ReplacementCharacter)) << "no character cut in two";
        const qsizetype parts = html.count(QLatin1String("<p"));
        if (c.parts == 1)
            EXPECT_EQ(parts, 1);
        else
            EXPECT_GE(parts, c.parts);
        // Each part's HTML stays near the bound, its markup counted.
        const QByteArray utf8 = html.toUtf8();
        for (qsizetype open = utf8.indexOf("<p"); c.parts > 1 && open >= 0; open = utf8.indexOf("<p", open + 1)) {
            const qsizetype close = utf8.indexOf("</p>", open);
            ASSERT_GT(close, open);
            const QByteArray part = utf8.mid(open, close - open);
            EXPECT_LE(part.size(), bound + 1024) << open;
            // A part ends outside an entity: its last "&" is closed.
            EXPECT_TRUE(part.lastIndexOf('&') < 0 || part.lastIndexOf(';') > part.lastIndexOf('&')) << open;
        }
        QTextDocument document;
        document.setHtml(html);
        EXPECT_EQ(document.blockCount(), parts);
        EXPECT_EQ(document.toPlainText().remove(QLatin1Char('\n')).trimmed(), c.text.trimmed());
    }
}

// The fast path that takes plain web addresses without QUrl follows QUrl's rules for the
// host: an address it takes is one QUrl takes as a web address. A picture QUrl refuses
// shows the fallback (it would never be fetched, and Qt would try it as a local file);
// a link QUrl refuses is text.
TEST(MarkdownHtml, PlainWebAddressesAreThoseQUrlTakes)
{
    const char *addresses[] = {
        "http://bad-/a.png", "http://-a/", "http://a..b/", "http://.a/", "http://a.-b/", "http://-/", "http://xn--/",
        "http://a:99999/", "http://a:123456/", "http://a:65535/x.png", "http://a:0/x.png",
        "http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com/x.png",  // a label of 64
        "http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com/x.png",   // and of 63
        "http://a-b.c/x.png", "http://ab--c/x.png", "http://xn--fiq228c.com/x.png", "http://a.b./x.png",
        "https://EXAMPLE.com/x.png", "http://1.2.3.4/x.png", "http://a_b/x.png", "http://a/x.png",
    };
    for (const char *address : addresses) {
        SCOPED_TRACE(address);
        const QString written = QString::fromLatin1(address);
        const QUrl url(written);
        const bool web = markdown_html::isWebAddress(url);
        const QString picture = markdown_html::render(QStringLiteral("![p](%1)").arg(written));
        EXPECT_EQ(picture.contains(QStringLiteral("src=\"%1\"").arg(written)), web) << picture.toStdString();
        EXPECT_EQ(picture.contains(fallback), !web) << picture.toStdString();
        const QString link = markdown_html::render(QStringLiteral("[x](%1)").arg(written));
        EXPECT_EQ(link.contains(QLatin1String("<a href")),
                  markdownLinkAction(url.toString(QUrl::FullyEncoded)) == MarkdownLinkAction::open)
            << link.toStdString();
    }
}

namespace {

// The blocks of `html` read into a document.
struct LongRunReading {
    QString text;  // the blocks' text, without the line ends between them
    qsizetype longestBlock = 0;
    int blocks = 0;
};

LongRunReading readLongRun(const QString &html, const std::function<void(const QTextBlock &)> &eachBlock = {})
{
    QTextDocument document;
    document.setDefaultStyleSheet(markdownHtmlTestCss());
    document.setHtml(html);
    LongRunReading reading;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        reading.text += block.text();
        reading.longestBlock = std::max<qsizetype>(reading.longestBlock, block.length());
        ++reading.blocks;
        if (eachBlock)
            eachBlock(block);
    }
    // Qt ends the document's last block with the space of the HTML's last line feed.
    if (reading.text.endsWith(QLatin1Char(' ')))
        reading.text.chop(1);
    return reading;
}

}  // namespace

// A long unbroken run in any block (a heading, a tag, emphasis, a link, a list item, a
// table cell, a code span, a line of code) is written as parts of its text, the inline
// markup around a cut closed before it and opened again after it: Qt lays a block out in
// time growing with the square of its length (a 1 MiB heading took 99 s). Every
// character stays, in order, in its format; the parts stand as the block would.
TEST(MarkdownHtml, ALongRunInAnyBlockIsWrittenInPartsOfItsText)
{
    const QString letters = QString(QLatin1Char('a')).repeated(96 * 1024);
    const QString words = QStringLiteral("word and more ").repeated(7000).trimmed();
    const QString blob = QString(QLatin1Char('Q')).repeated(96 * 1024);  // base64 on one line
    const auto italic = [](const QTextBlock &block) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (!it.fragment().text().trimmed().isEmpty())
                EXPECT_TRUE(it.fragment().charFormat().fontItalic()) << it.fragment().text().left(20).toStdString();
    };
    const auto linked = [](const char *href) {
        return [href](const QTextBlock &block) {
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (!it.fragment().text().trimmed().isEmpty())
                    EXPECT_EQ(it.fragment().charFormat().anchorHref(), QString::fromLatin1(href));
        };
    };
    const auto coded = [](const QTextBlock &block) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (!it.fragment().text().trimmed().isEmpty())
                EXPECT_TRUE(it.fragment().charFormat().fontFamilies().toStringList().join(QLatin1Char(',')).contains(
                QLatin1String("Mono")))
                << it.fragment().text().left(20).toStdString();
    };
    // A long tag goes on as a tag link: a click on one does nothing, whatever it names.
    const auto tagged = [](const QTextBlock &block) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (!it.fragment().text().trimmed().isEmpty())
                EXPECT_TRUE(it.fragment().charFormat().anchorHref().startsWith(QLatin1String("$$")));
    };
    const struct {
        const char *name;
        QString markdown;
        QString text;  // what the blocks read, joined
        std::function<void(const QTextBlock &)> eachBlock;
    } cases[] = {
        {"a heading of letters", QStringLiteral("# ") + letters, letters, {}},
        {"a heading of words", QStringLiteral("## ") + words, words, {}},
        {"a tag of letters", QStringLiteral("#") + letters, QStringLiteral("#") + letters,
         tagged},
        {"emphasis of words", QStringLiteral("*") + words + QStringLiteral("*"), words, italic},
        {"emphasis of letters inside strong", QStringLiteral("**x *") + letters + QStringLiteral("* y**"),
         QStringLiteral("x ") + letters + QStringLiteral(" y"), {}},
        {"a link of words", QStringLiteral("[") + words + QStringLiteral("](https://example.com/a)"), words,
         linked("https://example.com/a")},
        {"a list item", QStringLiteral("- first\n- ") + words + QStringLiteral("\n- last"),
         QStringLiteral("first") + words + QStringLiteral("last"), {}},
        {"a loose list item", QStringLiteral("- first\n\n- ") + letters + QStringLiteral("\n\n- last"),
         QStringLiteral("first") + letters + QStringLiteral("last"), {}},
        {"a table cell", QStringLiteral("| a | b |\n|---|:-:|\n| x | ") + words + QStringLiteral(" |"),
         QStringLiteral("abx") + words, {}},
        {"a code span", QStringLiteral("`") + blob + QStringLiteral("`"), blob, coded},
        {"a line of code", QStringLiteral("```\nshort\n") + blob + QStringLiteral("\nend\n```"),
         QStringLiteral("short") + blob + QStringLiteral("end"), coded},
        {"Chinese in a heading", QStringLiteral("# ") + QStringLiteral("雨下得很大。").repeated(6000),
         QStringLiteral("雨下得很大。").repeated(6000), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = markdown_html::render(c.markdown);
        EXPECT_FALSE(html.contains(QChar::ReplacementCharacter)) << "no character cut in two";
        const LongRunReading reading = readLongRun(html, c.eachBlock);
        EXPECT_GE(reading.blocks, 12);
        EXPECT_LE(reading.longestBlock, markdown_html::linePartBytes + 512);
        EXPECT_EQ(reading.text.size(), c.text.size());
        EXPECT_TRUE(reading.text == c.text) << reading.text.left(80).toStdString();
    }
}

// The parts of a cut heading have no space between them (the first keeps the space above,
// the last the space below); those of a cut cell or item stand in it, with no space
// between them, in its alignment and indent; a cut table stays one row of its cells.
TEST(MarkdownHtml, ThePartsOfACutBlockStandAsTheBlock)
{
    const QString words = QStringLiteral("word and more ").repeated(5000).trimmed();
    QTextDocument heading;
    heading.setDefaultStyleSheet(markdownHtmlTestCss());
    heading.setHtml(markdown_html::render(QStringLiteral("before\n\n# ") + words + QStringLiteral("\n\nafter")));
    const QTextBlock first = heading.begin().next();
    const QTextBlock last = heading.lastBlock().previous();
    ASSERT_GT(heading.blockCount(), 10);
    const qreal spaceAbove = first.blockFormat().topMargin();
    const qreal spaceBelow = last.blockFormat().bottomMargin();
    EXPECT_GT(spaceAbove, 0);
    EXPECT_GT(spaceBelow, 0);
    for (QTextBlock block = first; block.isValid() && block != heading.lastBlock(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().headingLevel(), 1) << block.blockNumber();
        EXPECT_EQ(block.blockFormat().topMargin(), block == first ? spaceAbove : 0) << block.blockNumber();
        EXPECT_EQ(block.blockFormat().bottomMargin(), block == last ? spaceBelow : 0) << block.blockNumber();
    }

    QTextDocument table;
    table.setDefaultStyleSheet(markdownHtmlTestCss());
    table.setHtml(markdown_html::render(QStringLiteral("| a | b |\n|---|:-:|\n| x | ") + words + QStringLiteral(" |")));
    QTextTable *grid = QTextCursor(table.begin().next()).currentTable();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rows(), 2);
    EXPECT_EQ(grid->columns(), 2);
    // The row may go on in the tables below (a row too long for one): its second
    // column's parts, in each of them.
    int parts = 0;
    for (QTextBlock block = table.begin(); block.isValid(); block = block.next()) {
        const QTextTable *part = QTextCursor(block).currentTable();
        if (!part || part->cellAt(block.position()).column() != 1 || (part == grid && part->cellAt(block.position()).row() == 0) ||
            block.text().isEmpty())
            continue;
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << parts;
        EXPECT_EQ(block.blockFormat().topMargin(), 0) << parts;
        EXPECT_EQ(block.blockFormat().bottomMargin(), 0) << parts;
        ++parts;
    }
    EXPECT_GT(parts, 10);

    QTextDocument list;
    list.setDefaultStyleSheet(markdownHtmlTestCss());
    list.setHtml(markdown_html::render(QStringLiteral("- first\n- ") + words + QStringLiteral("\n- last")));
    ASSERT_NE(list.begin().textList(), nullptr);
    const int indent = list.begin().textList()->format().indent();
    EXPECT_EQ(list.begin().next().textList(), list.begin().textList()) << "the cut item is one item";
    EXPECT_EQ(list.lastBlock().textList(), list.begin().textList());
    EXPECT_EQ(list.begin().textList()->count(), 3);
    for (QTextBlock block = list.begin().next().next(); block.isValid() && block != list.lastBlock(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().indent(), indent) << block.blockNumber();
        EXPECT_EQ(block.blockFormat().topMargin(), 0) << block.blockNumber();
        EXPECT_EQ(block.blockFormat().bottomMargin(), 0) << block.blockNumber();
    }
}

// A row too long for one table (Qt lays a table out in one go: a cell of 1 MiB held the
// view 0.6 s) is written as tables of about tablePartBytes of it, with no rules of their
// own and each cell with its own: they sit flush as one row, their columns one under
// the other, the short cells at the row's top, with no rule at the cuts; rows within
// the bound stay as they are.
TEST(MarkdownHtml, ARowTooLongForOneTableGoesOnInTablesThatLookAsOne)
{
    const QString words = QStringLiteral("word and more ").repeated(5000).trimmed();  // 70 KB
    const struct {
        const char *name;
        QString markdown;
        int tables;
        int longColumn;
        const char *shortCell;  // of the long row
    } cases[] = {
        {"a long first cell", QStringLiteral("| a | b |\n|---|:-:|\n| 1 | short |\n| ") + words +
                                  QStringLiteral(" | x |\n| 3 | end |"), 5, 0, "x"},
        {"a long last cell", QStringLiteral("| a | b | c |\n|---|---|---|\n| x | y | ") + words + QStringLiteral(" |"), 5, 2, "y"},
        {"a long head cell", QStringLiteral("| ") + words + QStringLiteral(" | b |\n|---|---|\n| x | y |"), 5, 0, "b"},
        {"rows within the bound", QStringLiteral("| a | b |\n|---|---|\n| ") + words.left(8000) + QStringLiteral(" | x |"), 1, 0, "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = markdown_html::render(c.markdown);
        EXPECT_EQ(html.count(QLatin1String("<table")), c.tables) << html.left(300).toStdString();
        if (c.tables == 1) {
            EXPECT_TRUE(html.contains(QLatin1String("<table class=\"grid\"")));
            continue;
        }
        EXPECT_EQ(html.count(QLatin1String("<table class=\"gridparts\"")), c.tables);
        EXPECT_EQ(html.count(QLatin1String("class=\"cutbelow\"")), html.count(QLatin1String("class=\"cutabove\"")));
        QTextDocument document;
        document.setDefaultStyleSheet(markdownHtmlTestCss());
        document.setDocumentMargin(0);
        document.setHtml(html);
        document.setTextWidth(500);
        QAbstractTextDocumentLayout *layout = document.documentLayout();
        std::vector<const QTextTable *> tables;
        QList<qreal> columnsOfFirst;
        QRectF before;  // the long cell's last block so far
        const QTextTable *tableBefore = nullptr;  // its table
        int cuts = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QTextTable *table = QTextCursor(block).currentTable();
            if (!table)
                continue;
            const QTextTableCell cell = table->cellAt(block.position());
            if (tables.empty() || tables.back() != table)
                tables.push_back(table);
            QList<qreal> columns;
            for (int column = 0; column < table->columns(); ++column)
                columns << layout->blockBoundingRect(document.findBlock(table->cellAt(0, column).firstPosition())).left();
            if (columnsOfFirst.isEmpty())
                columnsOfFirst = columns;
            EXPECT_EQ(columns, columnsOfFirst) << "the columns of table " << tables.size();
            if (cell.column() != c.longColumn || block.text().isEmpty())
                continue;
            const QRectF rect = layout->blockBoundingRect(block);
            if (tableBefore && table != tableBefore) {
                ++cuts;
                EXPECT_NEAR(rect.top(), before.bottom(), 0.5) << "the text goes on flush across cut " << cuts;
            }
            before = rect;
            tableBefore = table;
        }
        EXPECT_EQ(int(tables.size()), c.tables);
        EXPECT_EQ(cuts, c.tables - 1);
        // The short cells of the long row stand in the first of its tables.
        const QTextTable *first = tables.front();
        QString firstText;
        for (int row = 0; row < first->rows(); ++row)
            for (int column = 0; column < first->columns(); ++column)
                firstText += document.findBlock(first->cellAt(row, column).firstPosition()).text() + QLatin1Char('|');
        const QString shortCell = QString::fromLatin1(c.shortCell);
        EXPECT_TRUE(firstText.contains(QLatin1Char('|') + shortCell + QLatin1Char('|')) ||
                    firstText.startsWith(shortCell + QLatin1Char('|')))
            << firstText.left(200).toStdString();
    }
}

// A line that is long only with its markup counted, or that ends within the bound, stays
// whole; a long line's cuts come where the line passes every linePartBytes.
TEST(MarkdownHtml, OnlyLinesLongerThanTheBoundAreCut)
{
    const qsizetype bound = markdown_html::longLineBytes;
    for (const char *opening : {"# ", "- ", "*"}) {
        SCOPED_TRACE(opening);
        const QString shortRun = QString(QLatin1Char('a')).repeated(bound - 200);
        const QString html = markdown_html::render(QString::fromLatin1(opening) + shortRun +
                                                   QLatin1String(*opening == '*' ? "*" : ""));
        EXPECT_EQ(readLongRun(html).blocks, 1) << html.left(100).toStdString();
    }
}
