#pragma once

namespace kw {

enum class HttpMethod { Get, Post, Delete };

}  // namespace kw
