// A page of a PDF document rendered into a PNG file.
#pragma once

#include <string>

// Renders page `page` (from 1) of `pdf` at `dpi` into `png`. Returns "" or the reason it failed.
std::string renderPdfPage(const std::string& pdf, int page, double dpi, const std::string& png);
