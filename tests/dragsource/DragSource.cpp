#include "DragSource.h"

#include <QCoreApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTimer>

#include <cstdio>

static void report(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

DragSource::DragSource(QMimeData* payload, int lingerMs, QWidget* parent)
    : QLabel(parent), payload(payload), lingerMs(lingerMs)
{
    // Held as a child until a drag takes it over.
    payload->setParent(this);
    setAlignment(Qt::AlignCenter);
    setText(QStringLiteral("Drag from here"));
    setFixedSize(160, 100);
}

void DragSource::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    if (!event->spontaneous())
        report("ready");
}

void DragSource::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !payload)
        return;

    // The drag stays alive after exec() returns: under X11 the target fetches the data
    // only after the drop, and the transaction refers to this object.
    auto* drag = new QDrag(this);
    payload->setParent(nullptr);
    drag->setMimeData(payload);
    payload = nullptr;
    connect(drag, &QDrag::actionChanged, this,
            [](Qt::DropAction action) { report("action " + QByteArray::number(action)); });

    report("started");
    const Qt::DropAction result = drag->exec(Qt::CopyAction);
    report("finished " + QByteArray::number(result));

    QTimer::singleShot(lingerMs, this, [] { QCoreApplication::quit(); });
}
