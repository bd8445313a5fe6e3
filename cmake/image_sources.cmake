# The checksums of the sources the compiler images are made from, one
# "SHA256  NAME" a line, as a source package records them beside its
# images (compiler/images/sources.sha256).
function(vk_image_source_sums out compiler_dir)
  set(sums)
  foreach(m tokenize parse encode py2bc boot)
    file(SHA256 ${compiler_dir}/${m}.py sum)
    list(APPEND sums "${sum}  ${m}.py")
  endforeach()
  set(${out} "${sums}" PARENT_SCOPE)
endfunction()
