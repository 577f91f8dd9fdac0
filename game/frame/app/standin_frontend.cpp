/*
 * Hands out one shared reporter, built on the first call.
 */
#include "game/frame/app/standin_frontend.h"

namespace standin {

StatusReporter* StatusReporter::GetInstance() {
    static StatusReporter reporter;
    return &reporter;
}

} // namespace standin
