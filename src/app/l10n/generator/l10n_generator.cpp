// Turns the message data of src/app/l10n/messages into C++: one catalogue class per
// language and the text operations of VeluLocalizations, whose default texts are the
// Chinese ones.
//
//   velumark_l10n_generator <messages directory> <output directory>
//
// The data is checked on the way; any fault stops the build with the file, the key
// and what is wrong.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

const QStringList languages{QStringLiteral("en"), QStringLiteral("zh")};
const QString defaultLanguage = QStringLiteral("zh");

struct DataError : std::runtime_error {
    explicit DataError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A text of a message function: fixed pieces and arguments in order.
struct Piece {
    bool argument = false;
    QString text;  // the fixed text, or the argument's name
};
using Template = QList<Piece>;

struct Function {
    QString name;  // m0, m1, ...
    QStringList arguments;
    bool plural = false;
    Template text;  // when not plural
    QString count;  // the counted argument, when plural
    Template zero, one, other;
};

struct Entry {
    QString key;
    std::optional<QString> text;  // a fixed text, or else the function
    Function function;
};

struct Catalogue {
    QString language;
    QString file;
    QList<Entry> entries;  // in ascending key order by character code
    QHash<QString, qsizetype> byKey;

    const Entry *find(const QString &key) const
    {
        const auto it = byKey.constFind(key);
        return it == byKey.constEnd() ? nullptr : &entries[*it];
    }
};

struct Parameter {
    QString type;  // "text" or "int"
    QString name;
};

struct Operation {
    QString key;
    QList<Parameter> parameters;
    bool takesArguments = false;
    QString group;  // the comment above the first operation of a group
};

const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
const QRegularExpression keyPattern(QStringLiteral("^[a-z][A-Za-z0-9]*$"));
const QRegularExpression functionName(QStringLiteral("^m(0|[1-9][0-9]*)$"));

const QSet<QString> &cppKeywords()
{
    static const QSet<QString> keywords{
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
        "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval",
        "constexpr", "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype",
        "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern",
        "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
        "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public",
        "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
        "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true",
        "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
        "wchar_t", "while", "xor", "xor_eq"};
    return keywords;
}

// Names VeluLocalizations already uses for something else.
const QSet<QString> &reservedMembers()
{
    static const QSet<QString> names{"of", "maybeOf", "load", "localeNameOf", "textOperations"};
    return names;
}

QString memberName(const QString &key)
{
    return cppKeywords().contains(key) ? key + u'_' : key;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(path + QStringLiteral(": cannot read: ") + file.errorString());
    return file.readAll();
}

Template parseTemplate(const QString &text, const QStringList &arguments, const QString &where)
{
    Template pieces;
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'}')
            throw DataError(where + QStringLiteral(": \"}\" without \"{\""));
        if (c != u'{') {
            literal += c;
            continue;
        }
        const qsizetype close = text.indexOf(u'}', i + 1);
        if (close < 0)
            throw DataError(where + QStringLiteral(": \"{\" without \"}\""));
        const QString name = text.mid(i + 1, close - i - 1);
        if (!arguments.contains(name))
            throw DataError(where + QStringLiteral(": {%1} is not one of the arguments").arg(name));
        if (!literal.isEmpty())
            pieces.append({false, literal});
        literal.clear();
        pieces.append({true, name});
        i = close;
    }
    if (!literal.isEmpty())
        pieces.append({false, literal});
    return pieces;
}

QString requireString(const QJsonObject &object, const QString &name, const QString &where)
{
    const QJsonValue value = object.value(name);
    if (!value.isString())
        throw DataError(where + QStringLiteral(": \"%1\" must be a text").arg(name));
    return value.toString();
}

Function parseFunction(const QJsonObject &object, const QString &where)
{
    static const QSet<QString> known{"function", "arguments", "text", "plural"};
    for (const QString &name : object.keys()) {
        if (!known.contains(name))
            throw DataError(where + QStringLiteral(": unknown member \"%1\"").arg(name));
    }
    Function function;
    function.name = requireString(object, QStringLiteral("function"), where);
    if (!functionName.match(function.name).hasMatch())
        throw DataError(where + QStringLiteral(": \"%1\" is not a message function name (m0, m1, ...)")
                                    .arg(function.name));
    const QJsonValue arguments = object.value(QStringLiteral("arguments"));
    if (!arguments.isArray() || arguments.toArray().isEmpty())
        throw DataError(where + QStringLiteral(": \"arguments\" must be a list of names"));
    for (const QJsonValue &argument : arguments.toArray()) {
        const QString name = argument.toString();
        if (!argument.isString() || !identifier.match(name).hasMatch() || cppKeywords().contains(name))
            throw DataError(where + QStringLiteral(": argument names must be identifiers"));
        if (function.arguments.contains(name))
            throw DataError(where + QStringLiteral(": argument \"%1\" is named twice").arg(name));
        function.arguments.append(name);
    }
    const bool hasText = object.contains(QStringLiteral("text"));
    const bool hasPlural = object.contains(QStringLiteral("plural"));
    if (hasText == hasPlural)
        throw DataError(where + QStringLiteral(": a message function has either \"text\" or \"plural\""));
    if (hasText) {
        function.text = parseTemplate(requireString(object, QStringLiteral("text"), where), function.arguments,
                                      where);
        return function;
    }
    const QJsonValue pluralValue = object.value(QStringLiteral("plural"));
    if (!pluralValue.isObject())
        throw DataError(where + QStringLiteral(": \"plural\" must be an object"));
    const QJsonObject plural = pluralValue.toObject();
    for (const QString &name : plural.keys()) {
        if (name != u"count" && name != u"zero" && name != u"one" && name != u"other")
            throw DataError(where + QStringLiteral(": unknown plural form \"%1\"").arg(name));
    }
    function.plural = true;
    function.count = requireString(plural, QStringLiteral("count"), where);
    if (!function.arguments.contains(function.count))
        throw DataError(where + QStringLiteral(": the plural count is not one of the arguments"));
    function.zero = parseTemplate(requireString(plural, QStringLiteral("zero"), where), function.arguments, where);
    function.one = parseTemplate(requireString(plural, QStringLiteral("one"), where), function.arguments, where);
    function.other = parseTemplate(requireString(plural, QStringLiteral("other"), where), function.arguments,
                                   where);
    return function;
}

Catalogue readCatalogue(const QString &directory, const QString &language)
{
    Catalogue catalogue;
    catalogue.language = language;
    catalogue.file = QDir(directory).filePath(QStringLiteral("messages_%1.json").arg(language));
    const QByteArray data = readFile(catalogue.file);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        const int line = int(data.left(error.offset).count('\n')) + 1;
        throw DataError(QStringLiteral("%1:%2: %3").arg(catalogue.file).arg(line).arg(error.errorString()));
    }
    if (!document.isObject())
        throw DataError(catalogue.file + QStringLiteral(": must hold one object of keys"));
    const QJsonObject object = document.object();
    QStringList keys = object.keys();
    // Ascending by character code, whatever order the file keeps.
    std::sort(keys.begin(), keys.end());
    QHash<QString, QString> keyOfFunction;
    for (const QString &key : keys) {
        const QString where = catalogue.file + QStringLiteral(": ") + key;
        if (!keyPattern.match(key).hasMatch())
            throw DataError(where + QStringLiteral(": a key is a lower camel case identifier"));
        const QJsonValue value = object.value(key);
        Entry entry;
        entry.key = key;
        if (value.isString()) {
            entry.text = value.toString();
        } else if (value.isObject()) {
            entry.function = parseFunction(value.toObject(), where);
            if (keyOfFunction.contains(entry.function.name))
                throw DataError(where + QStringLiteral(": %1 is already the function of %2")
                                            .arg(entry.function.name, keyOfFunction.value(entry.function.name)));
            keyOfFunction.insert(entry.function.name, key);
        } else {
            throw DataError(where + QStringLiteral(": an entry is a text or a message function"));
        }
        catalogue.byKey.insert(key, catalogue.entries.size());
        catalogue.entries.append(entry);
    }
    return catalogue;
}

QList<Operation> readOperations(const QString &directory)
{
    const QString path = QDir(directory).filePath(QStringLiteral("operations.txt"));
    const QStringList lines = QString::fromUtf8(readFile(path)).split(u'\n');
    static const QRegularExpression operationLine(QStringLiteral("^([a-z][A-Za-z0-9]*)(?:\\((.*)\\))?$"));
    static const QRegularExpression parameterPattern(QStringLiteral("^(text|int)\\s+([A-Za-z][A-Za-z0-9]*)$"));
    QList<Operation> operations;
    QSet<QString> seen;
    QString group;
    bool inFileComment = true;
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString line = lines[number].trimmed();
        const QString where = QStringLiteral("%1:%2").arg(path).arg(number + 1);
        if (line.isEmpty()) {
            inFileComment = false;
            continue;
        }
        if (line.startsWith(u'#')) {
            if (!inFileComment)
                group = line.mid(1).trimmed();
            continue;
        }
        inFileComment = false;
        const QRegularExpressionMatch match = operationLine.match(line);
        if (!match.hasMatch())
            throw DataError(where + QStringLiteral(": expected a key, optionally with (type name, ...)"));
        Operation operation;
        operation.key = match.captured(1);
        operation.takesArguments = match.hasCaptured(2);
        if (operation.takesArguments) {
            for (const QString &parameter : match.captured(2).split(u',')) {
                const QRegularExpressionMatch p = parameterPattern.match(parameter.trimmed());
                if (!p.hasMatch())
                    throw DataError(where + QStringLiteral(": a parameter is \"text name\" or \"int name\""));
                operation.parameters.append({p.captured(1), p.captured(2)});
            }
        }
        if (seen.contains(operation.key))
            throw DataError(where + QStringLiteral(": %1 is listed twice").arg(operation.key));
        if (reservedMembers().contains(operation.key))
            throw DataError(where + QStringLiteral(": %1 is already a member of VeluLocalizations").arg(operation.key));
        seen.insert(operation.key);
        operation.group = group;
        group.clear();
        operations.append(operation);
    }
    return operations;
}

// Both catalogues must agree on which keys are message functions and how they are called.
void checkCatalogues(const QList<Catalogue> &catalogues)
{
    const Catalogue &first = catalogues.front();
    for (const Catalogue &other : catalogues) {
        for (const Catalogue *a : {&first, &other}) {
            const Catalogue *b = a == &first ? &other : &first;
            for (const Entry &entry : a->entries) {
                if (entry.text)
                    continue;
                const Entry *counterpart = b->find(entry.key);
                if (!counterpart)
                    continue;  // a key one language lacks is allowed
                if (counterpart->text || counterpart->function.name != entry.function.name
                    || counterpart->function.arguments != entry.function.arguments)
                    throw DataError(QStringLiteral("%1: %2 is %3(%4) in %5 but differs in %6")
                                        .arg(a->file, entry.key, entry.function.name,
                                             entry.function.arguments.join(QStringLiteral(", ")), a->language,
                                             b->language));
            }
        }
    }
}

void checkOperations(const QList<Operation> &operations, const QList<Catalogue> &catalogues)
{
    for (const Operation &operation : operations) {
        for (const Catalogue &catalogue : catalogues) {
            const Entry *entry = catalogue.find(operation.key);
            const QString where = catalogue.file + QStringLiteral(": ") + operation.key;
            if (!entry)
                throw DataError(where + QStringLiteral(": missing, but VeluLocalizations has an operation for it"));
            if (!operation.takesArguments && !entry->text)
                throw DataError(where + QStringLiteral(": a message function, but its operation takes no arguments"));
            if (operation.takesArguments) {
                if (entry->text)
                    throw DataError(where + QStringLiteral(": a fixed text, but its operation takes arguments"));
                QStringList names;
                for (const Parameter &p : operation.parameters)
                    names.append(p.name);
                if (names != entry->function.arguments)
                    throw DataError(where + QStringLiteral(": the operation's parameters (%1) differ from the "
                                                           "function's arguments (%2)")
                                                .arg(names.join(QStringLiteral(", ")),
                                                     entry->function.arguments.join(QStringLiteral(", "))));
            }
        }
    }
}

// A UTF-16 string literal that means the same to any compiler, whatever the source
// encoding: non-ASCII characters as universal character names.
QString utf16Literal(const QString &text)
{
    QString out = QStringLiteral("u\"");
    for (const char32_t c : text.toUcs4()) {
        if (c == u'"')
            out += QStringLiteral("\\\"");
        else if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c >= 0x20 && c < 0x7f)
            out += QChar(char16_t(c));
        else if (c < 0xa0)
            out += QStringLiteral("\\%1").arg(uint(c), 3, 8, QLatin1Char('0'));
        else if (c <= 0xffff)
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
    }
    return out + u'"';
}

QString stringLiteral(const QString &text)
{
    return QStringLiteral("QStringLiteral(%1)").arg(utf16Literal(text));
}

// The text as it reads in a // comment: line breaks and backslashes shown escaped.
QString commentText(const QString &text)
{
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\n', QStringLiteral("\\n"));
    out.replace(u'\r', QStringLiteral("\\r"));
    return out;
}

QString templateText(const Template &pieces)
{
    QString out;
    for (const Piece &piece : pieces)
        out += piece.argument ? u'{' + piece.text + u'}' : piece.text;
    return out;
}

QString templateExpression(const Template &pieces)
{
    if (pieces.isEmpty())
        return QStringLiteral("QString()");
    QStringList terms;
    for (const Piece &piece : pieces)
        terms.append(piece.argument ? QStringLiteral("Intl::argumentText(%1)").arg(piece.text)
                                    : stringLiteral(piece.text));
    if (terms.size() == 1 && pieces.front().argument)
        return terms.front();
    return terms.join(QStringLiteral(" + "));
}

QString entryDescription(const Entry &entry)
{
    if (entry.text)
        return u'"' + commentText(*entry.text) + u'"';
    const Function &f = entry.function;
    if (!f.plural)
        return u'"' + commentText(templateText(f.text)) + u'"';
    return QStringLiteral("zero \"%1\", one \"%2\", other \"%3\"")
        .arg(commentText(templateText(f.zero)), commentText(templateText(f.one)),
             commentText(templateText(f.other)));
}

QList<const Entry *> functionsOf(const Catalogue &catalogue)
{
    QList<const Entry *> functions;
    for (const Entry &entry : catalogue.entries) {
        if (!entry.text)
            functions.append(&entry);
    }
    std::sort(functions.begin(), functions.end(), [](const Entry *a, const Entry *b) {
        return a->function.name.mid(1).toInt() < b->function.name.mid(1).toInt();
    });
    return functions;
}

QString parameterList(const QStringList &arguments)
{
    QStringList parameters;
    for (const QString &argument : arguments)
        parameters.append(QStringLiteral("const QVariant &") + argument);
    return parameters.join(QStringLiteral(", "));
}

QString banner(const QString &source)
{
    return QStringLiteral("// Generated by velumark_l10n_generator from %1. Do not edit: change the data and "
                          "rebuild.\n")
        .arg(source);
}

void writeFile(const QString &path, const QString &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DataError(path + QStringLiteral(": cannot write: ") + file.errorString());
    file.write(content.toUtf8());
    if (!file.commit())
        throw DataError(path + QStringLiteral(": cannot write: ") + file.errorString());
}

void writeCatalogue(const Catalogue &catalogue, const QString &outputDirectory)
{
    const QString unit = QStringLiteral("messages_") + catalogue.language;
    const QString source = unit + QStringLiteral(".json");
    const QList<const Entry *> functions = functionsOf(catalogue);

    QString header;
    QTextStream h(&header);
    h << banner(source) << "#pragma once\n\n"
      << "#include \"app/l10n/message_catalogue.h\"\n\n"
      << "#include <QString>\n#include <QVariant>\n\n"
      << "namespace " << unit << " {\n\n"
      << "// The \"" << catalogue.language << "\" catalogue: " << catalogue.entries.size() << " keys.\n"
      << "class MessageLookup final : public MessageCatalogue {\n"
      << "public:\n"
      << "    MessageLookup();\n\n";
    for (const Entry *entry : functions) {
        h << "    // " << entry->key << ": " << entryDescription(*entry) << "\n"
          << "    static QString " << entry->function.name << "(" << parameterList(entry->function.arguments)
          << ");\n";
    }
    h << "\nprivate:\n"
      << "    static Messages _notInlinedMessages();\n"
      << "};\n\n"
      << "// The catalogue, built on first use and kept for the life of the process.\n"
      << "const MessageLookup &messages();\n\n"
      << "}  // namespace " << unit << "\n";
    h.flush();

    QString code;
    QTextStream c(&code);
    c << banner(source) << "#include \"app/l10n/messages/" << unit << ".h\"\n\n"
      << "#include \"app/l10n/intl.h\"\n\n"
      << "#include <QStringView>\n#include <iterator>\n\n"
      << "namespace " << unit << " {\n\n";
    for (const Entry *entry : functions) {
        const Function &f = entry->function;
        c << "QString MessageLookup::" << f.name << "(" << parameterList(f.arguments) << ")\n{\n";
        QSet<QString> used;
        for (const Template *t : {&f.text, &f.zero, &f.one, &f.other}) {
            for (const Piece &piece : *t) {
                if (piece.argument)
                    used.insert(piece.text);
            }
        }
        if (f.plural)
            used.insert(f.count);
        for (const QString &argument : f.arguments) {
            if (!used.contains(argument))
                c << "    Q_UNUSED(" << argument << ");\n";
        }
        if (f.plural) {
            c << "    return Intl::plural(" << f.count << ", {\n"
              << "        .zero = " << templateExpression(f.zero) << ",\n"
              << "        .one = " << templateExpression(f.one) << ",\n"
              << "        .other = " << templateExpression(f.other) << ",\n"
              << "    });\n";
        } else {
            c << "    return " << templateExpression(f.text) << ";\n";
        }
        c << "}\n\n";
    }
    c << "namespace {\n\n";
    for (const Entry *entry : functions) {
        const Function &f = entry->function;
        QStringList arguments;
        for (qsizetype i = 0; i < f.arguments.size(); ++i)
            arguments.append(QStringLiteral("arguments.at(%1)").arg(i));
        c << "QString call_" << f.name << "(const QVariantList &arguments)\n{\n"
          << "    return MessageLookup::" << f.name << "(" << arguments.join(QStringLiteral(", ")) << ");\n}\n\n";
    }
    c << "struct Row {\n"
      << "    QStringView key;\n"
      << "    QStringView text;\n"
      << "    MessageEntry::Function function;\n"
      << "    int arity;\n"
      << "};\n\n"
      << "// In ascending key order.\n"
      << "const Row rows[] = {\n";
    for (const Entry &entry : catalogue.entries) {
        if (entry.text)
            c << "    {" << utf16Literal(entry.key) << ", " << utf16Literal(*entry.text) << ", nullptr, 0},\n";
        else
            c << "    {" << utf16Literal(entry.key) << ", {}, call_" << entry.function.name << ", "
              << entry.function.arguments.size() << "},\n";
    }
    c << "};\n\n"
      << "}  // namespace\n\n"
      << "MessageLookup::MessageLookup() : MessageCatalogue(QStringLiteral(\"" << catalogue.language
      << "\"), _notInlinedMessages()) {}\n\n"
      << "MessageCatalogue::Messages MessageLookup::_notInlinedMessages()\n{\n"
      << "    Messages messages;\n"
      << "    messages.reserve(qsizetype(std::size(rows)));\n"
      << "    for (const Row &row : rows) {\n"
      << "        messages.insert(row.key.toString(), row.function\n"
      << "                                                ? MessageEntry::function(row.function, row.arity)\n"
      << "                                                : MessageEntry::fixed(row.text.toString()));\n"
      << "    }\n"
      << "    return messages;\n"
      << "}\n\n"
      << "const MessageLookup &messages()\n{\n"
      << "    static const MessageLookup catalogue;\n"
      << "    return catalogue;\n"
      << "}\n\n"
      << "}  // namespace " << unit << "\n";
    c.flush();

    const QString directory = QDir(outputDirectory).filePath(QStringLiteral("app/l10n/messages"));
    writeFile(QDir(directory).filePath(unit + QStringLiteral(".h")), header);
    writeFile(QDir(directory).filePath(unit + QStringLiteral(".cpp")), code);
}

QString operationSignature(const Operation &operation)
{
    QStringList parameters;
    for (const Parameter &p : operation.parameters)
        parameters.append((p.type == u"int" ? QStringLiteral("int ") : QStringLiteral("const QString &")) + p.name);
    return QStringLiteral("%1(%2) const").arg(memberName(operation.key), parameters.join(QStringLiteral(", ")));
}

void writeOperations(const QList<Operation> &operations, const QList<Catalogue> &catalogues,
                     const QString &outputDirectory)
{
    const auto defaultCatalogue = std::find_if(catalogues.begin(), catalogues.end(),
                                               [](const Catalogue &c) { return c.language == defaultLanguage; });
    const QString defaultUnit = QStringLiteral("messages_") + defaultLanguage;
    const QString source = QStringLiteral("operations.txt and the catalogues");

    QString header;
    QTextStream h(&header);
    h << banner(source) << "#pragma once\n\n"
      << "#include <QString>\n#include <QStringView>\n#include <span>\n\n"
      << "// The text operations of VeluLocalizations, one per message key. The comments give\n"
      << "// the texts, " << languages.join(QStringLiteral(" · ")) << ".\n"
      << "class VeluLocalizationsBase {\n"
      << "public:\n"
      << "    struct TextOperation {\n"
      << "        QStringView key;\n"
      << "        QString (VeluLocalizationsBase::*text)() const;\n"
      << "    };\n";
    for (const Operation &operation : operations) {
        if (!operation.group.isEmpty())
            h << "\n    // " << operation.group << "\n\n";
        QStringList texts;
        for (const Catalogue &catalogue : catalogues)
            texts.append(entryDescription(*catalogue.find(operation.key)));
        h << "    // " << texts.join(QStringLiteral(" · ")) << "\n"
          << "    QString " << operationSignature(operation) << ";\n";
    }
    h << "\n    // Every operation without arguments by its message key, in the order above.\n"
      << "    static std::span<const TextOperation> textOperations();\n\n"
      << "protected:\n"
      << "    VeluLocalizationsBase() = default;\n"
      << "    ~VeluLocalizationsBase() = default;\n"
      << "};\n";
    h.flush();

    QString code;
    QTextStream c(&code);
    c << banner(source) << "#include \"app/l10n/velu_localizations_base.h\"\n\n"
      << "#include \"app/l10n/intl.h\"\n"
      << "#include \"app/l10n/messages/" << defaultUnit << ".h\"\n\n";
    for (const Operation &operation : operations) {
        const Entry *entry = defaultCatalogue->find(operation.key);
        c << "QString VeluLocalizationsBase::" << operationSignature(operation) << "\n{\n";
        if (!operation.takesArguments) {
            c << "    return Intl::message(" << stringLiteral(*entry->text) << ", " << stringLiteral(operation.key)
              << ");\n";
        } else {
            QStringList names;
            for (const Parameter &p : operation.parameters)
                names.append(p.name);
            const QString arguments = names.join(QStringLiteral(", "));
            c << "    return Intl::message(" << defaultUnit << "::MessageLookup::" << entry->function.name << "("
              << arguments << "),\n"
              << "                         " << stringLiteral(operation.key) << ", {" << arguments << "});\n";
        }
        c << "}\n\n";
    }
    c << "std::span<const VeluLocalizationsBase::TextOperation> VeluLocalizationsBase::textOperations()\n{\n"
      << "    static const TextOperation operations[] = {\n";
    for (const Operation &operation : operations) {
        if (!operation.takesArguments)
            c << "        {" << utf16Literal(operation.key) << ", &VeluLocalizationsBase::"
              << memberName(operation.key) << "},\n";
    }
    c << "    };\n"
      << "    return operations;\n"
      << "}\n";
    c.flush();

    const QString directory = QDir(outputDirectory).filePath(QStringLiteral("app/l10n"));
    writeFile(QDir(directory).filePath(QStringLiteral("velu_localizations_base.h")), header);
    writeFile(QDir(directory).filePath(QStringLiteral("velu_localizations_base.cpp")), code);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <messages directory> <output directory>\n", argv[0]);
        return 2;
    }
    const QString messagesDirectory = QString::fromLocal8Bit(argv[1]);
    const QString outputDirectory = QString::fromLocal8Bit(argv[2]);
    try {
        QList<Catalogue> catalogues;
        for (const QString &language : languages)
            catalogues.append(readCatalogue(messagesDirectory, language));
        checkCatalogues(catalogues);
        const QList<Operation> operations = readOperations(messagesDirectory);
        checkOperations(operations, catalogues);
        for (const Catalogue &catalogue : catalogues)
            writeCatalogue(catalogue, outputDirectory);
        writeOperations(operations, catalogues, outputDirectory);
    } catch (const DataError &error) {
        std::fprintf(stderr, "velumark_l10n_generator: %s\n", error.what());
        return 1;
    }
    return 0;
}
