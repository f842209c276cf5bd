#include "names.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

bool is_c_keyword(const QString& name)
{
    static const QSet<QString> keywords = {
        QStringLiteral("alignas"),
        QStringLiteral("asm"),
        QStringLiteral("alignof"),
        QStringLiteral("auto"),
        QStringLiteral("bool"),
        QStringLiteral("break"),
        QStringLiteral("case"),
        QStringLiteral("char"),
        QStringLiteral("const"),
        QStringLiteral("constexpr"),
        QStringLiteral("continue"),
        QStringLiteral("default"),
        QStringLiteral("do"),
        QStringLiteral("double"),
        QStringLiteral("else"),
        QStringLiteral("enum"),
        QStringLiteral("extern"),
        QStringLiteral("false"),
        QStringLiteral("float"),
        QStringLiteral("for"),
        QStringLiteral("goto"),
        QStringLiteral("if"),
        QStringLiteral("inline"),
        QStringLiteral("int"),
        QStringLiteral("long"),
        QStringLiteral("nullptr"),
        QStringLiteral("register"),
        QStringLiteral("restrict"),
        QStringLiteral("return"),
        QStringLiteral("short"),
        QStringLiteral("signed"),
        QStringLiteral("sizeof"),
        QStringLiteral("static"),
        QStringLiteral("static_assert"),
        QStringLiteral("struct"),
        QStringLiteral("switch"),
        QStringLiteral("thread_local"),
        QStringLiteral("true"),
        QStringLiteral("typedef"),
        QStringLiteral("typeof"),
        QStringLiteral("typeof_unqual"),
        QStringLiteral("union"),
        QStringLiteral("unsigned"),
        QStringLiteral("void"),
        QStringLiteral("volatile"),
        QStringLiteral("while"),
        QStringLiteral("_Alignas"),
        QStringLiteral("_Alignof"),
        QStringLiteral("_Atomic"),
        QStringLiteral("_BitInt"),
        QStringLiteral("_Bool"),
        QStringLiteral("_Complex"),
        QStringLiteral("_Decimal128"),
        QStringLiteral("_Decimal32"),
        QStringLiteral("_Decimal64"),
        QStringLiteral("_Generic"),
        QStringLiteral("_Imaginary"),
        QStringLiteral("_Noreturn"),
        QStringLiteral("_Static_assert"),
        QStringLiteral("_Thread_local"),
    };
    return keywords.contains(name);
}

QString c_name_problem(const QString& name)
{
    static const QRegularExpression identifier(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    if (!identifier.match(name).hasMatch() || is_c_keyword(name))
        return QStringLiteral("not a C identifier, or a C keyword");
    // Names that begin with two underscores or one and a capital belong to the compiler and
    // its library, and an array called main clashes with the program's entry point.
    static const QRegularExpression reserved(QStringLiteral("^(__|_[A-Z])"));
    if (name == QLatin1String("main") || reserved.match(name).hasMatch())
        return QStringLiteral("reserved in C (main, and names beginning with __ or _ and a "
                              "capital)");
    return QString();
}

QString name_from_file(const QString& path)
{
    const QString base = QFileInfo(path).completeBaseName();
    QString name;
    name.reserve(base.size());
    for (const QChar c : base) {
        const char ascii = c.toLatin1();
        const bool kept = (ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z') ||
                          (ascii >= '0' && ascii <= '9') || ascii == '_';
        if (kept)
            name += c;
        else if (!name.endsWith(QLatin1Char('_')))
            name += QLatin1Char('_');
    }
    if (name.isEmpty() || !name.at(0).isLetter() || name.at(0).unicode() > 127)
        name.prepend(QLatin1String("asset_"));
    if (!c_name_problem(name).isEmpty())
        name += QLatin1Char('_');
    return name;
}

QString constant_prefix(const QString& name)
{
    return name.toUpper();
}
