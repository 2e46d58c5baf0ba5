/*
 * Recognises the system's own links by an exact, case-sensitive kind.
 */
#include "models/LinkPreview.h"

namespace model {

bool LinkPreview::isTalvik() const
{
    return kind == QLatin1String("talvik");
}

} // namespace model
