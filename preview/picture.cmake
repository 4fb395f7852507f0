# The picture object, its decoder and the fit: Qt-free, over FreeImage's C API.
find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
# FreeImage links the system's libtiff; the decoder switches off libtiff's printing handlers.
find_package(TIFF REQUIRED)

add_library(glance_picture STATIC
  PictureDecoder.cpp
  TFreeWinBitmap.cpp
  PictureFit.cpp)
target_include_directories(glance_picture PUBLIC "${FREEIMAGE_INCLUDE_DIR}")
target_link_libraries(glance_picture PUBLIC glance_core "${FREEIMAGE_LIBRARY}" PRIVATE TIFF::TIFF)
glance_set_warnings(glance_picture)
