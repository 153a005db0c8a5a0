# Shared by run.sh and test.sh: installs the Debian packages the project needs (only those
# missing), then configures and builds. Sourced, not run.

QUELMARVIK_PACKAGES=(
  cmake g++ make pkg-config
  libsdl2-dev libx11-dev libepoxy-dev libegl-dev libgl1-mesa-dri libglm-dev libstb-dev
  libfreetype-dev fonts-liberation2 libassimp-dev libopenal-dev libbullet-dev
  liblua5.1-0-dev libminiupnpc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth iproute2 util-linux
)

quelmarvik_install_packages() {
  local missing=()
  local package
  for package in "${QUELMARVIK_PACKAGES[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! $sudo apt-get install -y "${missing[@]}"; then
    # A fresh machine may have no package lists yet.
    $sudo apt-get update && $sudo apt-get install -y "${missing[@]}"
  fi
}

# Parallel jobs of the build and the test run: every core unless QUELMARVIK_JOBS says otherwise.
quelmarvik_jobs() {
  echo "${QUELMARVIK_JOBS:-$(nproc)}"
}

# quelmarvik_build <build directory> [cmake options...]
quelmarvik_build() {
  local build_dir="$1"
  shift
  cmake -S . -B "$build_dir" "$@" && cmake --build "$build_dir" -j"$(quelmarvik_jobs)"
}
