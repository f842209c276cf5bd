#ifndef CHOICES_H
#define CHOICES_H

// The values that the options choose among: the kinds of record, the layouts of a tileset
// picture, the byte layouts, the dithers, the mask polarities and the rules they make up,
// the targets and gint's choices, as the encoders define them.
#include "gintchoices.h"
#include "layouts.h"
#include "records.h"
#include "tuning.h"

#endif // CHOICES_H
