/* One value more than a byte holds: decode says where. */
static const unsigned char sprite[8] = {
    60, 36, 600, 24, 126, 24, 36, 102
};
