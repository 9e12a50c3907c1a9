/*
 * Turns the placement's next ready creative into a new EmbeddedSquare, or returns null when the
 * unit, queue or creative is unavailable.
 */
#include "framework/crosspromo/embedded_square_controller.h"

#include "framework/crosspromo/embedded_square.h"

namespace Pellago::CrossPromo {

std::shared_ptr<IAd> EmbeddedSquareController::GetAdForPlacement(const std::string& placement) {
  if (!IsAvailable()) return nullptr;
  std::shared_ptr<AdQueue> queue = GetPlacementQueue(placement);
  if (!queue) return nullptr;
  // The asset must be ready because the square plays LocalContentAssetUrl.
  std::shared_ptr<AdData> element =
      queue->GetNextReadyQueueElement(/*requireHostContent=*/false, /*requireAssetContent=*/true);
  if (!element) return nullptr;
  return std::make_shared<EmbeddedSquare>(element->LocalContentAssetUrl(), true, DisplayedAdInfo(*element, placement));
}

}  // namespace Pellago::CrossPromo
