"""One module per shipped template: FILE (the file name) and build() (a Book)."""
