#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace copilote {

/// The pages of a PDF as PNG data addresses ("data:image/png;base64,…"), in page order.
/// Each page is rendered once into the cache folder as "<stem>-<n>.png" at twice its size;
/// an index beside the images records which file (path, size, modification time) each came
/// from, so that another PDF of the same stem, or this one changed, is rendered again.
/// Throws the renderer's error for a file that is no readable PDF, ErreurFichier for an image
/// that cannot be written or read; the images made before a failure are kept.
std::vector<std::string> pages_pdf(const std::filesystem::path& fichier);

}  // namespace copilote
