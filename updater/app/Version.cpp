#include "EmbeddedVersion.h"

// The updater's own file version, compared with the update index.
VUKA_EMBED_FILE_VERSION(1, 0, 2, 3);
