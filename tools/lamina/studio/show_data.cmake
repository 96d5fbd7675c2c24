# The show's data for the studio's page (docs/studio.md): the /api/show object, and the
# soundtrack's waveform, spectrogram and file made on a thread of their own. Included by the
# studio's CMakeLists.txt.
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)
# FFTW's planner made safe for the analysis thread lives in the threads library.
find_library(LAMINA_FFTW3F_THREADS fftw3f_threads)
if(NOT LAMINA_FFTW3F_THREADS)
  message(FATAL_ERROR "libfftw3f_threads not found (Debian: libfftw3-dev)")
endif()

add_library(lamina_studio_show STATIC
  ${CMAKE_CURRENT_LIST_DIR}/studio_media.cpp
  ${CMAKE_CURRENT_LIST_DIR}/studio_show.cpp
)
target_include_directories(lamina_studio_show PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lamina_studio_show
  PUBLIC lamina_timeline lamina_player nlohmann_json::nlohmann_json
  PRIVATE lamina_assets PkgConfig::FFTW3F ${LAMINA_FFTW3F_THREADS} Threads::Threads)
