#!/bin/sh
. ../../lib/vyt.sh
vyt_pass other_board
