// The embedded files are Qt resources of this library; see CMakeLists.txt for their names.
