#ifndef WRITEERROR_H
#define WRITEERROR_H

// The message of a failed write to standard output, after "bitloom-convert: ", from every
// stage of the command line.
constexpr char standard_output_write_error[] = "standard output: write error";

#endif // WRITEERROR_H
