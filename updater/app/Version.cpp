#include "EmbeddedVersion.h"

#include <vuka/VukaVersion.h>

// The updater's own file version, compared with the update index: the build's version.
VUKA_EMBED_FILE_VERSION(VUKA_VERSION_MAJOR, VUKA_VERSION_MINOR, VUKA_VERSION_PATCH, VUKA_VERSION_TWEAK);
