/*
 * Sorts a gRPC status number into the coarser kinds callers act on; several numbers can share one
 * kind, and the number itself is not kept.
 */
#include "services/result/Result.h"

namespace services {

Status statusFromGrpcCode(int code)
{
    switch (code) {
    case 0:
        return Status::Ok;
    case 1:
        return Status::Cancelled;
    case 3:
    case 11:
        return Status::InvalidInput;
    case 4:
    case 14:
        return Status::Offline;
    case 5:
        return Status::NotFound;
    case 6:
    case 9:
    case 10:
        return Status::Refused;
    case 7:
        return Status::PermissionDenied;
    case 8:
        return Status::RateLimited;
    case 16:
        return Status::Unauthenticated;
    // Numbers outside the gRPC range land here too, so kNoGrpcCode (-1) gives Internal, never Ok.
    default:
        return Status::Internal;
    }
}

} // namespace services
