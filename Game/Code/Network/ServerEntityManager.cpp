#include "Network/ServerEntityManager.h"

void ServerEntityManager::Initialize() {
    innerExplosionRadius = INNER_EXPLOSION_RADIUS;
    outerExplosionRadius = OUTER_EXPLOSION_RADIUS;
}
