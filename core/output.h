#ifndef FILES_H
#define FILES_H

#include "textcore.h"

#include <functional>
#include <string>
#include <vector>

// Reading the pictures of a run and writing its outputs, for the command line.

// Whether path names standard output: empty, "-" or /dev/stdout.
bool is_standard_output(const std::string& path);

// How a file is named in messages: "standard input" for "-", else the path.
std::string display_name(const std::string& path);

enum class WriteOutcome
{
    Written,
    Unchanged, // a regular file that already held these bytes, left untouched
    Failed
};

// Writes text to standard output for is_standard_output(path) (waiting on it when it is in
// non-blocking mode), and to an open descriptor for its name (/dev/stderr, /dev/fd/N),
// keeping its offset as a shell's >> asks. A target that exists and is no regular file (a
// device, a FIFO) is written in place. A regular file that already holds exactly text is not
// written at all, so that its time stamp stays; any other is written beside itself and
// renamed over the old file only once all of it is written, so that a failed write leaves the
// old file as it was. A symbolic link is kept and its target written, made when it does not
// exist yet; a link in a sticky, world-writable folder (such as /tmp) is followed only when
// it belongs to this user or to the folder's owner, as the kernel's protected_symlinks rule
// has it. With sync the new file is also on disk (fsync) before the rename; without, it is
// left to the system, as compilers do with their outputs. On failure *problem is "path:
// cause".
WriteOutcome write_output(const std::string& text, const std::string& path, std::string* problem,
                          bool sync = false);

// The same for a text given in pieces, one after the other, so that a large header is
// never copied into one buffer first.
WriteOutcome write_output(const std::vector<std::string>& pieces, const std::string& path,
                          std::string* problem, bool sync = false);

// Hands the text of an output to write, piece by piece; returns false once write does. It may
// be called twice: first to compare the text with the file already there.
using TextSource = std::function<bool(const TextSink& write)>;

// The same for a text made as it is written, never held whole.
WriteOutcome write_output(const TextSource& source, const std::string& path, std::string* problem,
                          bool sync = false);

// One output of a run: where it goes and its text.
struct OutputText
{
    std::string path; // the file name's bytes
    TextSource source;
};

// Text for an output given in pieces; the pieces must outlive the source.
TextSource pieces_source(const std::vector<std::string>& pieces);

// Text for an output held by the source itself (a shared copy of text).
TextSource text_source(const std::string& text);

// Writes every output of a run as write_output does, all of them or none: every new file is
// written beside its target first, and only once all are written are they renamed over their
// targets. Outputs that are no regular file (standard output, a device) are written last.
// Temporary files are named "TARGET.bitloom-PID-N.tmp"; they are removed when the run is
// ended by SIGTERM, SIGINT or SIGHUP, and ones left by a run that is gone (killed by
// SIGKILL) are removed by the next run that writes beside them. Unchanged when no file had
// to change.
WriteOutcome write_outputs(const std::vector<OutputText>& outputs, std::string* problem,
                           bool sync = false);

// Why outputs cannot be written as given, or empty: one of them is the same file as one of
// inputs ("path: is also an input; not overwritten") or as another output ("path: named for
// two outputs"). The same file is one device and inode, or, for a file that does not exist
// yet, the same path once symbolic links are followed. A device, a FIFO or standard output
// loses nothing and clashes with nothing. Each file is looked up once.
std::string output_clash(const std::vector<std::string>& outputs,
                         const std::vector<std::string>& inputs);

// The first of outputs that is the same file as one of inputs (by device and inode), or
// -1. Only an existing regular file can be; a device, a FIFO or standard output loses
// nothing. Each file is looked up once.
int overwritten_input(const std::vector<std::string>& outputs,
                      const std::vector<std::string>& inputs);

#endif // FILES_H
