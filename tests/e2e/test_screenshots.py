"""The screenshot script of docs/ keeps working: run into a temporary folder, it saves every
picture as a PNG of a plausible size."""
import os
import subprocess

from conftest import bin_dir, source_dir
from xdisplay import png_size

# Each picture's least size in pixels: what the window or dialog measures at its design size,
# with room for the font's differences.
PICTURES = {
    "main_window.png": (300, 400),
    "account_dialog.png": (200, 120),
    "splash.png": (250, 150),
    "about_box.png": (200, 150),
    "tray_password.png": (150, 80),
    "tray_menu.png": (100, 100),
    "options_standard.png": (400, 350),
    "options_connection.png": (400, 350),
    "options_proxy.png": (400, 350),
    "options_schedule.png": (400, 350),
    "options_other.png": (400, 350),
    "task_editor.png": (300, 180),
}


def test_the_script_saves_every_picture(sandbox, tmp_path):
    out = tmp_path / "pictures"
    script = os.path.join(source_dir(), "scripts", "screenshots.py")
    result = subprocess.run(["/usr/bin/python3", script, "--build", bin_dir(), str(out)],
                            env=sandbox.env, capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr

    assert sorted(os.listdir(out)) == sorted(PICTURES)
    for name, (least_width, least_height) in PICTURES.items():
        size = png_size(out / name)
        assert size is not None, f"{name} is no PNG"
        width, height = size
        assert least_width <= width <= 1280 and least_height <= height <= 1024, (name, size)
        # A picture of one flat colour compresses to a few hundred bytes.
        assert os.path.getsize(out / name) > 2000, name
