# Draws the cost per node against N for the list and std::forward_list, one
# panel per operation, from the data that ratios.cmake writes.
#
#   gnuplot -e "data='<file>'" -e "output='<file.svg>'" plot.gp

set terminal svg size 900,640 dynamic font "sans,12" background "white"
set output output
set multiplot layout 2,2 title "Time per node (ns) against the number of nodes N: the list and std::forward_list" noenhanced
set logscale x 10
set format x "10^{%L}"
set xrange [500:2000000]
set yrange [0:*]
set grid ytics
set key bottom right
set ylabel "ns per node"
set xlabel "N"

# Times are in thousandths of the unit named in column 5.
ns(column_time) = column(column_time) / 1000.0 * (strcol(5) eq "ms" ? 1e6 : strcol(5) eq "us" ? 1e3 : 1)
# The blocks come in the order of the operations' names.
array names[4] = ["display(head)", "insert_at_postion + deleteNode at the middle", \
                  "release the chain", "build by insert_at_tail"]

do for [block = 1:4] {
    set title names[block] noenhanced
    plot data index (block - 1) using 2:(ns(3) / $2) with linespoints pt 7 lw 2 title "list", \
         data index (block - 1) using 2:(ns(4) / $2) with linespoints pt 5 lw 2 dt 2 title "std::forward_list" noenhanced
}
unset multiplot
