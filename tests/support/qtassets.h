#ifndef QTASSETS_H
#define QTASSETS_H

#include "constants.h"
#include "depfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// assets/constants and assets/depfile with Qt types, for the tests that hold names
// as QString and texts as QByteArray. Paths become their local bytes (QFile::encodeName).

QByteArray image_constants(const QString& name, int width, int height);
QByteArray set_constants(const QString& name, int width, int height, int count);
QByteArray map_constants(const QString& name, int columns, int rows);
QByteArray frames_constant(const QString& name, int frames);
QByteArray pages_constant(const QString& name, int height);

QByteArray depfile_text(const QStringList& targets, const QStringList& inputs,
                        QString* problem = nullptr);

#endif // QTASSETS_H
