"""Makes the animated GIF of one step played on the page from the frames that
page_figures_test.py saves (gif-frame-00.png, gif-frame-01.png, ...), with
ImageMagick's convert:

    make_gif.py FRAMES_DIR OUTPUT.gif
"""
import glob
import os
import subprocess
import sys

FIRST_DELAY = 200  # hundredths of a second: the list before the step
DELAY = 120  # each event
LAST_DELAY = 350  # the list after the step, before the loop starts again


def frame_files(frames_dir):
    return sorted(glob.glob(os.path.join(frames_dir, "gif-frame-*.png")))


def image_magick(*arguments):
    return subprocess.run(["convert", *arguments], check=True, stdout=subprocess.PIPE,
                          text=True).stdout


def make_gif(frames_dir, output):
    """Writes OUTPUT from the frames in FRAMES_DIR and returns its size in bytes."""
    frames = frame_files(frames_dir)
    if len(frames) < 2:
        raise ValueError("fewer than two frames (gif-frame-NN.png) in " + frames_dir)
    sizes = [tuple(int(number) for number in line.split())
             for line in image_magick(*frames, "-format", "%w %h\n", "info:").splitlines()]
    width, height = max(size[0] for size in sizes), max(size[1] for size in sizes)
    # The page's own colour, from the first frame's bottom left corner, under the text.
    paper = image_magick(frames[0], "-format", "%%[pixel:p{0,%d}]" % (sizes[0][1] - 1), "info:")
    command = ["convert", "-loop", "0"]
    for index, frame in enumerate(frames):
        delay = FIRST_DELAY if index == 0 else LAST_DELAY if index == len(frames) - 1 else DELAY
        command += ["-delay", str(delay), frame]
    # Every frame as tall as the tallest (the drawing is shorter when no
    # node is being put in or taken out), so that no frame leaves the
    # bottom of the one before it showing. Kept at full size, one palette
    # for all frames and no dithering: flat colours stay flat and the text
    # sharp, so that the frames differ only where the page changed, and
    # -layers Optimize keeps just that.
    command += ["-background", paper, "-gravity", "north", "-extent", "%dx%d" % (width, height),
                "+dither", "+remap", "-layers", "Optimize", output]
    subprocess.run(command, check=True)
    return os.path.getsize(output)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    print("%s: %d bytes" % (sys.argv[2], make_gif(sys.argv[1], sys.argv[2])))
