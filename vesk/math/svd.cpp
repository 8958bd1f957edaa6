#include "vesk/math/svd.h"

#include "vesk/math/golub_reinsch.h"

namespace vesk::math {

void svd::decompose()
{
    double rv1[3];
    golub_reinsch::decompose(u, w, v, 3, 3, rv1);
    decomposed = true;
}

void svd::reorder()
{
    double scratch[6];
    golub_reinsch::reorder(u, w, v, 3, 3, true, scratch);
}

} // namespace vesk::math
