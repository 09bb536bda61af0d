#include "selfpic/picture/picture.h"

#if defined(SELFPIC_DOS)
#define IMAGE_SECTION(name) __attribute__((section(name), used))
#else
#define IMAGE_SECTION(name)
#endif

namespace selfpic {

// The values a picture file holds before the writer fills in its picture:
// the format's fixed words, the stored row start and the creator text.
IMAGE_SECTION(".picture_header")
PictureHeader picture_header = {
    {0xA7CE, 0x0001, 0x0005}, 0x295F, 0, 0, 0, 8, ENCODING_RUN_LENGTH,
    {0, 0, 0, 0}, "PLM/Windows 1.1j"};

IMAGE_SECTION(".palette")
Palette palette = {};

}  // namespace selfpic
