/*
 * Declares the count of nonzero title bytes for other files.
 */
#ifndef MENU_H
#define MENU_H

unsigned title_ink(void);

#endif
