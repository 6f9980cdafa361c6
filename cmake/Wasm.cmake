# The WebAssembly build, for the page that runs velmora in the browser
# (scripts/build-web.sh): configured with emscripten's toolchain (emcmake
# cmake), it builds the stages, velmora-check and the WebAssembly platform
# side (src/platform/wasm) into one module, velmora-web.
#
# velmora-check contains a failure to the picture it happened on by
# throwing and catching C++ exceptions; WebAssembly's own exception
# handling keeps that as fast as native code, where emscripten's default
# would abort at the first throw. Every object file and the link need it.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# C++20 algorithms that emscripten's C++ library (LLVM 13's) lacks.
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/wasm/LibcxxCompat.h")
