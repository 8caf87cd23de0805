#pragma once
// Steering round things standing in a lane: a lane path shifted sideways, point by point, just
// far enough that a vehicle of the given size driving it passes every obstacle with a margin,
// easing in and out of each shift. Used by drivers that plan over the road graph (RoadGraph.h)
// and meet cones: a chicane is woven through, a closed lane is passed in the oncoming one.
#include <vector>

#include "platform/Math.h"

struct DetourShape {
    float halfWidth = 1.3f;   // of the vehicle
    float halfLength = 6;     // of the vehicle: an obstacle matters while any of it is alongside
    float obstacleRadius = 0.5f;
    float margin = 0.7f;      // kept between the vehicle's side and an obstacle
    // How far the path may move from the lane's centre: left into the oncoming lane short of its
    // far kerb, right short of the near kerb.
    float maxLeft = 7.4f;
    float maxRight = 1.5f;
    float easePerMetre = 0.3f;   // sideways metres per metre of path, easing in and out
};

// Shifts path (dense, about 1 m apart) in place; returns how many points moved.
int SteerClear(std::vector<engine::Vector3>& path, const std::vector<engine::Vector3>& obstacles, const DetourShape& shape);
