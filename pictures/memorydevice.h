#ifndef MEMORYDEVICE_H
#define MEMORYDEVICE_H

#include <QByteArray>
#include <QIODevice>

// A read-only device over bytes in memory that, unlike QBuffer, keeps the read buffer
// of QIODevice: image readers that take a line or a character at a time (XBM, XPM, text
// PBM) read from it as fast as from a file.
class MemoryDevice : public QIODevice
{
  public:
    // The bytes must outlive the device and stay unchanged while it is open.
    explicit MemoryDevice(const QByteArray* bytes);

    bool isSequential() const override;
    qint64 size() const override;
    bool seek(qint64 position) override;

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

  private:
    const QByteArray* bytes;
    // Where the next readData() starts, which the read buffer keeps ahead of pos().
    qint64 next = 0;
};

#endif // MEMORYDEVICE_H
