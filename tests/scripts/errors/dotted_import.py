# exit: 255
import a.b
