#pragma once

#include <span>
#include <vector>

#include "hote/python.hpp"

/// Sample arrays between C++ and `numpy`.
namespace hote::numpy {

/// A new one-dimensional float32 array, writable, holding a copy of `echantillons`.
Objet tableau(std::span<const float> echantillons);
/// The samples of an array-like as float32: its first column when it has two dimensions.
std::vector<float> echantillons(const Objet& tableau);

}  // namespace hote::numpy
