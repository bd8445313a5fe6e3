# exit: 255
from m import a, b
