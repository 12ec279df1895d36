# Sourced by the build scripts, with $top set to the checkout. Compiles go through ccache when it is
# installed, with paths taken relative to the checkout, so that a clone at another path hits the same cache.
compiler_cache_options=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=true
  compiler_cache_options=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
