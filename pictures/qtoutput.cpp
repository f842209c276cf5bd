/*
 * Turns Qt names and texts into outputs for core to write. The write_output overloads lead into
 * one another: bytes or pieces become a TextSource, the source becomes a single OutputText, and
 * write_outputs passes the list to core and brings its message back.
 */
#include "qtoutput.h"

#include <QFile>

namespace {

std::vector<std::string> nativePaths(const QStringList& paths)
{
    std::vector<std::string> native;
    native.reserve(std::size_t(paths.size()));
    for (const QString& path : paths)
        native.push_back(native_path(path));
    return native;
}

QString fromNative(const std::string& text)
{
    return QFile::decodeName(QByteArray(text.data(), int(text.size())));
}

} // namespace

std::string native_path(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

bool is_standard_output(const QString& path)
{
    return is_standard_output(native_path(path));
}

QString display_name(const QString& path)
{
    // Only the exact text "-" is renamed; a path such as "./-" is shown as it is.
    return path == QLatin1String("-") ? QStringLiteral("standard input") : path;
}

WriteOutcome write_output(const QByteArray& text, const QString& path, QString* problem, bool sync)
{
    return write_output(text_source(text), path, problem, sync);
}

WriteOutcome write_output(const QVector<QByteArray>& pieces, const QString& path, QString* problem,
                          bool sync)
{
    // The source refers to pieces without copying it, which holds because the caller's vector
    // lives until this call returns.
    return write_output(pieces_source(pieces), path, problem, sync);
}

WriteOutcome write_output(const TextSource& source, const QString& path, QString* problem,
                          bool sync)
{
    return write_outputs(QVector<OutputText>{output_text(path, source)}, problem, sync);
}

OutputText output_text(const QString& path, TextSource source)
{
    return OutputText{native_path(path), std::move(source)};
}

TextSource pieces_source(const QVector<QByteArray>& pieces)
{
    // A sink that answers false ends the loop at once, and the source then answers false too. With
    // no pieces nothing is written and the answer is true.
    return [&pieces](const TextSink& write) {
        for (const QByteArray& piece : pieces)
            if (!write(piece.constData(), std::size_t(piece.size())))
                return false;
        return true;
    };
}

TextSource text_source(const QByteArray& text)
{
    // The capture is by value: a QByteArray shares its data, so this copies no text, yet keeps the
    // bytes alive after the caller's variable is gone.
    return
        [text](const TextSink& write) { return write(text.constData(), std::size_t(text.size())); };
}

WriteOutcome write_outputs(const QVector<OutputText>& outputs, QString* problem, bool sync)
{
    std::string cause;
    // The std::vector selects core's overload; a QVector would call this function again.
    const WriteOutcome outcome =
        write_outputs(std::vector<OutputText>(outputs.cbegin(), outputs.cend()), &cause, sync);
    // On every other outcome problem keeps what it held before, so it is to be read after Failed
    // alone.
    if (outcome == WriteOutcome::Failed)
        *problem = fromNative(cause);
    return outcome;
}

QString output_clash(const QStringList& outputs, const QStringList& inputs)
{
    return fromNative(output_clash(nativePaths(outputs), nativePaths(inputs)));
}

int overwritten_input(const QStringList& outputs, const QStringList& inputs)
{
    return overwritten_input(nativePaths(outputs), nativePaths(inputs));
}
