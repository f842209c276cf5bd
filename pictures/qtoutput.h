#ifndef QTOUTPUT_H
#define QTOUTPUT_H

#include "output.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// core/output with Qt types, for the callers that still hold file names as QString and texts
// as QByteArray. File names become their local bytes (QFile::encodeName), and messages are
// read back the same way.

std::string native_path(const QString& path);

bool is_standard_output(const QString& path);

QString display_name(const QString& path);

WriteOutcome write_output(const QByteArray& text, const QString& path, QString* problem,
                          bool sync = false);

WriteOutcome write_output(const QVector<QByteArray>& pieces, const QString& path, QString* problem,
                          bool sync = false);

WriteOutcome write_output(const TextSource& source, const QString& path, QString* problem,
                          bool sync = false);

// One output whose file is named by a QString.
OutputText output_text(const QString& path, TextSource source);

// Text for an output given in pieces; the pieces must outlive the source.
TextSource pieces_source(const QVector<QByteArray>& pieces);

// Text for an output held by the source itself (a shared copy of text).
TextSource text_source(const QByteArray& text);

WriteOutcome write_outputs(const QVector<OutputText>& outputs, QString* problem, bool sync = false);

QString output_clash(const QStringList& outputs, const QStringList& inputs);

int overwritten_input(const QStringList& outputs, const QStringList& inputs);

#endif // QTOUTPUT_H
